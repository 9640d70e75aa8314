/*
 * Moves the process into a mount namespace of its own, then marks every mount under / private
 * recursively so later mounts stay out of the parent namespace.
 */
#include "tests/support/private_mounts.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace testing {

bool privateMounts() {
    if (::geteuid() == 0)
        return ::unshare(CLONE_NEWNS) == 0 &&
               ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    // The ids are read before unsharing, because inside the new user namespace they are not yet
    // mapped.
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return false;
    auto put = [](const char* file, const QByteArray& text) {
        QFile f(QString::fromLatin1(file));
        return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
    };
    // setgroups must be denied before an unprivileged process may write gid_map; each map makes
    // root inside stand for the caller's own id.
    return put("/proc/self/setgroups", "deny") &&
           put("/proc/self/uid_map", "0 " + QByteArray::number(uid) + " 1") &&
           put("/proc/self/gid_map", "0 " + QByteArray::number(gid) + " 1") &&
           ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

} // namespace testing
