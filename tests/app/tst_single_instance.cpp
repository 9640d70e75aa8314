#include "app/single_instance.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <memory>

#include <csignal>
#include <unistd.h>
#ifndef Q_OS_WIN
#include <sys/wait.h>
#endif

using app::SingleInstance;
using testing::TempDir;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(SingleInstance::Claim)

namespace {

// A later start, made from another thread: it waits for answers the way a second program
// would, while this thread's event loop lets the first one answer.
class LaterStart {
public:
    LaterStart(const QString& store, const QString& folder)
        : thread_(QThread::create([this, store, folder] {
            SingleInstance later(store, folder);
            claim_ = later.claim(60s);
        })) {
        thread_->start();
    }
    ~LaterStart() { thread_->wait(); }

    bool done() const { return thread_->isFinished(); }
    SingleInstance::Claim claim() const {
        thread_->wait();
        return claim_;
    }

private:
    SingleInstance::Claim claim_{};
    std::unique_ptr<QThread> thread_;
};

#ifndef Q_OS_WIN
// A child work: a window that takes the lock of the store args[0] in the folder args[1] and
// listens, says on the pipe args[2] whether the lock is its own, and never runs an event loop to
// answer.
int holdWithoutAnswering(const QStringList& args) {
    int argc = 1;
    char name[] = "held";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    SingleInstance held(args[0], args[1]);
    const char mine = held.claim() == SingleInstance::Claim::Mine ? 1 : 0;
    [[maybe_unused]] const ssize_t n = ::write(args[2].toInt(), &mine, 1);
    for (;;)
        ::pause();
}

const testing::ChildWork kChildWorks[] = {{"hold-without-answering", holdWithoutAnswering}};
#endif

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void laterStarts_data() {
        QTest::addColumn<QString>("laterStore");
        QTest::addColumn<SingleInstance::Claim>("claim");
        QTest::newRow("same settings file")
            << "config/Quillmere/Replicanto.conf" << SingleInstance::Claim::Raised;
        QTest::newRow("same file, spelled otherwise")
            << "config/./other/../Quillmere/Replicanto.conf" << SingleInstance::Claim::Raised;
        QTest::newRow("other settings file")
            << "other-config/Quillmere/Replicanto.conf" << SingleInstance::Claim::Mine;
    }
    void laterStarts() {
        QFETCH(QString, laterStore);
        QFETCH(SingleInstance::Claim, claim);
        TempDir home;
        SingleInstance first(home.path("config/Quillmere/Replicanto.conf"), home.path());
        QCOMPARE(first.claim(), SingleInstance::Claim::Mine);
        QSignalSpy heard(&first, &SingleInstance::showRequested);

        LaterStart later(home.path(laterStore), home.path());
        QTRY_VERIFY_WITH_TIMEOUT(later.done(), 60000);
        QCOMPARE(later.claim(), claim);
        QCoreApplication::processEvents();
        QCOMPARE(heard.count(), claim == SingleInstance::Claim::Raised ? 1 : 0);
    }

    // A window that crashed leaves its lock file and its socket behind; the next start takes
    // both over. While that program still lives but does not answer, a later start gives up
    // instead of opening a second window.
    void lockOfAKilledProgramIsTakenOver() {
#ifdef Q_OS_WIN
        QSKIP("needs a child process killed by a signal: Linux only");
#else
        TempDir home;
        const QString store = home.path("config/Quillmere/Replicanto.conf");
        int ready[2];
        QCOMPARE(::pipe(ready), 0);
        const pid_t child = testing::startChild("hold-without-answering",
                                                {store, home.path(), QString::number(ready[1])});
        QVERIFY(child > 0);
        bool alive = true;
        auto reap = qScopeGuard([&] {
            if (alive) {
                ::kill(child, SIGKILL);
                ::waitpid(child, nullptr, 0);
            }
        });
        const std::optional<char> mine = testing::readByte(ready[0]);
        ::close(ready[0]);
        ::close(ready[1]);
        QCOMPARE(mine, std::optional<char>(1));

        SingleInstance next(store, home.path());
        // However old its lock, a live holder keeps it.
        QFile lock(next.lockFileName());
        QVERIFY(lock.open(QIODevice::ReadOnly));
        QVERIFY(lock.setFileTime(QDateTime::currentDateTime().addDays(-1),
                                 QFileDevice::FileModificationTime));
        lock.close();
        QCOMPARE(next.claim(300ms), SingleInstance::Claim::Unanswered);
        QCOMPARE(next.holderPid(), qint64(child));

        QCOMPARE(::kill(child, SIGKILL), 0);
        QCOMPARE(::waitpid(child, nullptr, 0), child);
        alive = false;
        QVERIFY(QFileInfo::exists(next.lockFileName()));
        QVERIFY(QFileInfo::exists(next.serverName()));

        QCOMPARE(next.claim(), SingleInstance::Claim::Mine);
        QSignalSpy heard(&next, &SingleInstance::showRequested);
        LaterStart later(store, home.path());
        QTRY_VERIFY_WITH_TIMEOUT(later.done(), 60000);
        QCOMPARE(later.claim(), SingleInstance::Claim::Raised);
        QCOMPARE(heard.count(), 1);
#endif
    }

    // Without a lock the window still opens, and says why it cannot keep others out.
    void noLockStillOpens() {
        TempDir home;
        SingleInstance first(home.path("config/Quillmere/Replicanto.conf"),
                             home.path("no such folder"));
        QCOMPARE(first.claim(), SingleInstance::Claim::Mine);
        QVERIFY2(first.problem().contains(first.lockFileName()), qPrintable(first.problem()));
    }

    // Closing the window frees the lock and the socket at once.
    void nothingIsLeftBehind() {
        TempDir home;
        const QString store = home.path("config/Quillmere/Replicanto.conf");
        {
            SingleInstance first(store, home.path());
            QCOMPARE(first.claim(), SingleInstance::Claim::Mine);
            QCOMPARE(TempDir::entries(home.path()).size(), 2);
        }
        QCOMPARE(TempDir::entries(home.path()), QStringList());
        SingleInstance again(store, home.path());
        QCOMPARE(again.claim(), SingleInstance::Claim::Mine);
    }
};

int main(int argc, char* argv[]) {
#ifndef Q_OS_WIN
    if (const std::optional<int> code = testing::runChildWork(argc, argv, kChildWorks))
        return *code;
#endif
    QCoreApplication application(argc, argv);
    TestSingleInstance test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_single_instance.moc"
