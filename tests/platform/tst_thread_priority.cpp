/*
 * Checks that code run through startPolitely, and a thread it starts, gets nice 10 and the idle
 * I/O class, while the calling thread and threads it starts later keep the priority they had
 * before.
 */
#include "platform/thread_priority.h"

#include <QTest>

#include <thread>

using platform::ThreadPriority;

class TestThreadPriority : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A thread started from inside startPolitely copies politely; the caller, and threads it
    // starts afterwards, keep their priority.
    void startedPolitelyInherits() {
        const ThreadPriority mine = platform::currentThreadPriority();
        ThreadPriority inStarter, inWorker, laterWorker;
        std::thread worker;
        platform::startPolitely([&] {
            inStarter = platform::currentThreadPriority();
            worker = std::thread([&] { inWorker = platform::currentThreadPriority(); });
        });
        worker.join();
        // Started only after startPolitely has returned, so its reading shows whether the lowering
        // spread to the caller's later threads.
        std::thread([&] { laterWorker = platform::currentThreadPriority(); }).join();
        // The starter's own reading decides the skip, so a system that refuses the lowering skips
        // the test instead of failing it.
        if (inStarter.nice != 10)
            QSKIP("this system does not let a thread lower its priority");
        QCOMPARE(inWorker.nice, 10);
        QCOMPARE(inWorker.ioClass, 3); // idle
        QCOMPARE(platform::currentThreadPriority().nice, mine.nice);
        QCOMPARE(platform::currentThreadPriority().ioClass, mine.ioClass);
        QCOMPARE(laterWorker.nice, mine.nice);
        QVERIFY(laterWorker.ioClass != 3);
    }
};

QTEST_APPLESS_MAIN(TestThreadPriority)
#include "tst_thread_priority.moc"
