// Writing long lists to the store, and what the window feels of it. The window runs over the real
// settings store under $XDG_CONFIG_HOME (a store made by make_big_store.py) with fakes for
// everything that would ask the user. A 2 ms heartbeat timer measures the longest stretch the
// event loop could not run (the longest stall) while:
//
//   close    the lists are written on the window's thread, as the close writes them (and as they
//            were written only then, before they were written as they change);
//   change   one entry is added and the window goes on until its write has ended (made and
//            written off the window's thread about a second later);
//   burst    an entry is added every 5 ms for half a second: how many writes that makes.
//
// Before each round the loop runs 1.5 s with nothing written, for the stalls the machine itself
// causes. Prints one line per round: stall_idle_ms close_ms stall_close_ms stall_change_ms
// (from the change until 50 ms after its write) stall_writing_ms (while the worker writes)
// change_to_stored_ms burst_writes.
#include "app/form1.h"
#include "app/lists_saver.h"
#include "lists/lists_area.h"
#include "lists/pane_model.h"
#include "platform/fake_platform.h"
#include "store/settings_store.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

// The longest time between two beats of a fast timer: how long the event loop was held up. With
// `during`, also the longest gap that began or ended while it held.
class Heartbeat {
public:
    explicit Heartbeat(std::function<bool()> during = {})
        : during_(std::move(during)) {
        beat_.setTimerType(Qt::PreciseTimer);
        beat_.setInterval(2);
        QObject::connect(&beat_, &QTimer::timeout, [this] {
            const bool now = during_ && during_();
            const qint64 gap = since_.restart();
            longest_ = std::max(longest_, gap);
            if (now || wasDuring_)
                longestDuring_ = std::max(longestDuring_, gap);
            wasDuring_ = now;
        });
    }
    void start() {
        longest_ = longestDuring_ = 0;
        wasDuring_ = false;
        since_.start();
        beat_.start();
    }
    qint64 stop() {
        beat_.stop();
        return std::max(longest_, since_.elapsed());
    }
    qint64 longestDuring() const { return longestDuring_; }

private:
    std::function<bool()> during_;
    QTimer beat_;
    QElapsedTimer since_;
    qint64 longest_ = 0;
    qint64 longestDuring_ = 0;
    bool wasDuring_ = false;
};

// Runs the event loop for `ms`.
void runFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until the saver has written (or 30 s have gone by).
void runUntilWritten(app::ListsSaver& saver) {
    QEventLoop loop;
    QObject::connect(&saver, &app::ListsSaver::written, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
}

core::PaneEntry nextEntry(int n) {
    return {QStringLiteral("/home/user/new/added-%1.txt").arg(n), core::kIsFile};
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    platform::FakePlatform fakes;
    platform::Platform& platform = fakes.platform;
    store::SettingsStore store;
    app::Form1 form(platform, store);
    form.startUp();
    form.show();
    runFor(200);
    lists::PaneModel& files = form.lists().files();
    app::ListsSaver& saver = form.listsSaver();
    QObject::connect(&saver, &app::ListsSaver::written, [](bool ok) {
        if (!ok)
            std::fprintf(stderr, "a write failed\n");
    });
    std::printf("entries %lld\n",
                static_cast<long long>(files.rowCount() + form.lists().folders().rowCount() +
                                       form.lists().destinations().rowCount()));
    Heartbeat heart([&saver] { return saver.isWriting(); });
    int added = 0;
    for (int round = 0; round < rounds; ++round) {
        // Nothing written: what the machine itself holds the loop up by.
        heart.start();
        runFor(1500);
        const qint64 stallIdle = heart.stop();

        // The close's write, on the window's thread.
        qint64 closeMs = -1;
        heart.start();
        QTimer::singleShot(20, [&] {
            QElapsedTimer t;
            t.start();
            store.writeSettings(app::listSettings(files.pane(), form.lists().folders().pane(),
                                                  form.lists().destinations().pane()));
            closeMs = t.elapsed();
        });
        while (closeMs < 0)
            runFor(50);
        runFor(50);
        const qint64 stallClose = heart.stop();

        // One change, written as the window goes on.
        heart.start();
        QElapsedTimer sinceChange;
        sinceChange.start();
        files.append({nextEntry(++added)});
        runUntilWritten(saver);
        const qint64 changeToStored = sinceChange.elapsed();
        runFor(50);
        const qint64 stallChange = heart.stop();
        const qint64 stallWriting = heart.longestDuring();

        // A burst of additions, one every 5 ms for half a second.
        const int before = saver.writesStarted();
        QTimer adder;
        int burst = 0;
        QObject::connect(&adder, &QTimer::timeout, [&] {
            files.append({nextEntry(++added)});
            if (++burst == 100)
                adder.stop();
        });
        adder.start(5);
        runFor(600);
        runUntilWritten(saver);
        runFor(1500); // a second write would have started by now
        std::printf("stall_idle_ms %lld close_ms %lld stall_close_ms %lld stall_change_ms %lld "
                    "stall_writing_ms %lld change_to_stored_ms %lld burst_writes %d\n",
                    static_cast<long long>(stallIdle), static_cast<long long>(closeMs),
                    static_cast<long long>(stallClose), static_cast<long long>(stallChange),
                    static_cast<long long>(stallWriting), static_cast<long long>(changeToStored),
                    saver.writesStarted() - before);
        std::fflush(stdout);
    }
    return 0;
}
