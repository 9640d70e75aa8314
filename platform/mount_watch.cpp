#include "platform/mount_watch.h"

#include <QFile>
#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

MountWatch::MountWatch(QObject* parent, const QString& table)
    : QObject(parent)
    , fd_(::open(QFile::encodeName(table).constData(), O_RDONLY | O_CLOEXEC)) {
    if (fd_ < 0)
        return;
    // The table reports a change as an exceptional condition, once per change.
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Exception, this);
    connect(notifier_, &QSocketNotifier::activated, this, &MountWatch::changed);
}

MountWatch::~MountWatch() {
    delete notifier_;
    if (fd_ >= 0)
        ::close(fd_);
}

} // namespace platform
