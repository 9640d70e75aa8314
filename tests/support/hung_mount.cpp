#include "tests/support/hung_mount.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace testing {

HungMount::HungMount(const QString& point)
    : point_(point) {
    fuse_ = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (fuse_ < 0) {
        problem_ =
            QStringLiteral("no /dev/fuse here: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        return;
    }
    // The kernel asks the server to start (FUSE_INIT) and holds every call until it answers;
    // nobody reads the device, so nothing is ever answered.
    const QByteArray options =
        "fd=" + QByteArray::number(fuse_) + ",rootmode=40000,user_id=0,group_id=0,allow_other";
    if (::mount("hung", QFile::encodeName(point).constData(), "fuse.hung", MS_NOSUID | MS_NODEV,
                options.constData()) != 0) {
        problem_ = QStringLiteral("cannot mount a FUSE file system: %1")
                       .arg(QString::fromLocal8Bit(strerror(errno)));
        ::close(fuse_);
        fuse_ = -1;
    }
}

void HungMount::release() {
    if (fuse_ < 0)
        return;
    // Closing the device ends the connection: whatever waited on it fails now.
    ::close(fuse_);
    fuse_ = -1;
    ::umount2(QFile::encodeName(point_).constData(), MNT_DETACH);
}

} // namespace testing
