#include "app/single_instance.h"

#include "platform/local_channel.h"
#include "store/window_lock.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>

#include <algorithm>
#include <limits>

namespace app {

namespace {

const QByteArray kShow = QByteArrayLiteral("show\n");
const QByteArray kShown = QByteArrayLiteral("shown\n");
constexpr qint64 kLongestLine = 64;

int msecsLeft(const QDeadlineTimer& deadline) {
    return int(std::clamp<qint64>(deadline.remainingTime(), 0, std::numeric_limits<int>::max()));
}

} // namespace

SingleInstance::SingleInstance(const QString& storeFile, const QString& folder, QObject* parent)
    : QObject(parent)
    , folder_(folder)
    , lock_(store::windowLockPath(storeFile, folder))
    , serverName_(platform::localChannelName(folder, store::windowInstanceName(storeFile))) {
    // The window holds the lock for as long as it runs: only a lock whose process is gone (or
    // from before the last boot) is stale, never one that is merely old.
    lock_.setStaleLockTime(0);
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::answer);
}

SingleInstance::~SingleInstance() {
    // Stop answering before the lock goes, so a start that finds the lock free finds no
    // socket of ours either.
    server_.close();
}

QString SingleInstance::runtimeFolder() {
    return store::windowRuntimeFolder();
}

SingleInstance::Claim SingleInstance::claim(std::chrono::milliseconds patience) {
    if (folder_.isEmpty()) {
        problem_ = QStringLiteral("no private folder for the window's lock (XDG_RUNTIME_DIR is "
                                  "not set and %1 is not this user's own); another start may "
                                  "open a second window")
                       .arg(QDir::tempPath() +
                            QStringLiteral("/replicanto-runtime-%1").arg(platform::userTag()));
        return Claim::Mine;
    }
    const QDeadlineTimer deadline(patience);
    for (;;) {
        if (lock_.tryLock(0)) {
            listen();
            return Claim::Mine;
        }
        if (lock_.error() != QLockFile::LockFailedError) {
            // Refusing to open the window over this would be worse than a second window.
            problem_ = QStringLiteral("the lock file %1 could not be made (%2); another start may "
                                      "open a second window")
                           .arg(lockFileName(), lock_.error() == QLockFile::PermissionError
                                                    ? QStringLiteral("no permission")
                                                    : QStringLiteral("an error"));
            return Claim::Mine;
        }
        // The holder may be a window still starting up, not listening yet: try again for a
        // while rather than open a second window.
        if (askHolderToShow(deadline))
            return Claim::Raised;
        if (deadline.hasExpired())
            break;
        QThread::msleep(qMin(50, msecsLeft(deadline)));
    }
    if (!lock_.getLockInfo(&holderPid_, nullptr, nullptr))
        holderPid_ = 0;
    return Claim::Unanswered;
}

bool SingleInstance::askHolderToShow(const QDeadlineTimer& deadline) {
    QLocalSocket socket;
    socket.connectToServer(serverName_);
    if (!socket.waitForConnected(msecsLeft(deadline)))
        return false;
    socket.write(kShow);
    socket.flush();
    while (!socket.canReadLine())
        if (!socket.waitForReadyRead(msecsLeft(deadline)))
            return false;
    return socket.readLine(kLongestLine) == kShown;
}

void SingleInstance::listen() {
    // We hold the lock, so a socket already there was left by a window that crashed.
    QLocalServer::removeServer(serverName_);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_.listen(serverName_))
        problem_ = QStringLiteral("later starts cannot reach this window through %1: %2")
                       .arg(serverName_, server_.errorString());
}

void SingleInstance::answer() {
    while (QLocalSocket* peer = server_.nextPendingConnection()) {
        connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        auto hear = [this, peer] {
            if (!peer->canReadLine() && peer->bytesAvailable() < kLongestLine)
                return;
            const bool show = peer->readLine(kLongestLine) == kShow;
            if (show) {
                peer->write(kShown);
                peer->flush();
            }
            peer->disconnectFromServer();
            if (show)
                Q_EMIT showRequested();
        };
        connect(peer, &QLocalSocket::readyRead, this, hear);
        hear();
    }
}

} // namespace app
