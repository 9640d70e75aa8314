#pragma once

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <chrono>

namespace app {

// One window per user and settings file. The first start holds a lock file and listens on a
// local socket, both named after the settings file and the user; a later start finds the lock
// taken and asks the holder, over the socket, to come forward instead of opening a window of its
// own. A lock left by a program that crashed is taken over (QLockFile sees that its process is
// gone), and the socket it left behind is replaced.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    enum class Claim {
        Mine,      // this start opens the window
        Raised,    // another window answered and comes forward
        Unanswered // another live program holds the lock and did not answer in time
    };

    // `storeFile`: the settings file the window works on; `folder`: a folder private to the user
    // for the lock file and the socket.
    SingleInstance(const QString& storeFile, const QString& folder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The user's runtime folder ($XDG_RUNTIME_DIR), private to the user and emptied at logout;
    // without one, a private folder of our own in the temporary folder. Empty when neither can
    // be had: claim() then says so and lets the window open.
    static QString runtimeFolder();

    // Takes the lock and starts listening, or asks the holder to come forward. A start racing
    // one that is still starting keeps trying for up to `patience` before it gives up.
    Claim claim(std::chrono::milliseconds patience = std::chrono::seconds(10));

    QString lockFileName() const { return lock_.fileName(); }
    QString serverName() const { return serverName_; }
    // The process holding the lock, after Claim::Unanswered; 0 when unknown.
    qint64 holderPid() const { return holderPid_; }
    // Why the window could not make sure it is the only one (it opens anyway); empty when it
    // could.
    QString problem() const { return problem_; }

Q_SIGNALS:
    // A later start asked the window to come forward.
    void showRequested();

private:
    bool askHolderToShow(const QDeadlineTimer& deadline);
    void listen();
    void answer();

    QString folder_;
    QLockFile lock_;
    QString serverName_;
    QLocalServer server_;
    qint64 holderPid_ = 0;
    QString problem_;
};

} // namespace app
