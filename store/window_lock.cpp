/*
 * Each settings file gets a lock name made from the user and the file's path, kept in the runtime
 * folder. windowIsOpen tells whether some other process holds that lock.
 */
#include "store/window_lock.h"

#include "platform/file_calls.h"
#include "platform/local_channel.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

namespace store {

QString windowRuntimeFolder() {
    return platform::files::privateRuntimeFolder();
}

QString windowInstanceName(const QString& storeFile) {
    // The zero byte keeps the user tag and path apart. Only 16 hex digits of the SHA-256 are kept,
    // so the name stays short.
    const QByteArray who =
        platform::userTag().toUtf8() + '\0' +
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
    // A stale time of zero means the lock's age alone never makes it count as stale.
    lock.setStaleLockTime(0);
    // Taking the lock means no window holds it. It is let go at once so a window can still take
    // it.
    if (lock.tryLock(0)) {
        lock.unlock();
        return false;
    }
    // Only LockFailedError means another process holds it; any other failure answers false.
    return lock.error() == QLockFile::LockFailedError;
}

} // namespace store
