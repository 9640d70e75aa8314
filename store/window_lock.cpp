#include "store/window_lock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <sys/stat.h>
#include <unistd.h>

namespace store {

namespace {

// A folder only this user can reach: its own, not a link, no group or other access.
bool isPrivateFolder(const QString& folder) {
    struct stat st {};
    return ::lstat(QFile::encodeName(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

} // namespace

QString windowRuntimeFolder() {
    // The session's runtime folder; where nobody says which (cron does not), the one logind
    // keeps for the user's sessions, so that a run from cron finds the window's lock.
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        runtime = QStringLiteral("/run/user/%1").arg(::geteuid());
    if (isPrivateFolder(runtime))
        return runtime;
    // Without one, a folder of our own; never the working folder or a name others can take.
    const QString own =
        QDir::tempPath() + QStringLiteral("/replicanto-runtime-%1").arg(::geteuid());
    ::mkdir(QFile::encodeName(own).constData(), 0700);
    return isPrivateFolder(own) ? own : QString();
}

QString windowInstanceName(const QString& storeFile) {
    const QByteArray who =
        QByteArray::number(::getuid()) + '\0' +
        QFile::encodeName(QDir::cleanPath(QFileInfo(storeFile).absoluteFilePath()));
    return QStringLiteral("replicanto-") +
           QString::fromLatin1(
               QCryptographicHash::hash(who, QCryptographicHash::Sha256).toHex().left(16));
}

QString windowLockPath(const QString& storeFile, const QString& folder) {
    return QDir(folder).filePath(windowInstanceName(storeFile) + QStringLiteral(".lock"));
}

bool windowIsOpen(const QString& storeFile) {
    const QString folder = windowRuntimeFolder();
    if (folder.isEmpty())
        return false;
    QLockFile lock(windowLockPath(storeFile, folder));
    lock.setStaleLockTime(0);
    if (lock.tryLock(0)) {
        lock.unlock();
        return false;
    }
    return lock.error() == QLockFile::LockFailedError;
}

} // namespace store
