/*
 * Drives Scheduler on a FakeClock that the test moves. Each ticks row starts or resumes the
 * scheduler, advances the clock by the listed steps and calls tick, collecting the copies, the
 * missed moments with their reason and the first countdown. Schedules come from the helpers below
 * through a lambda that reads a local variable, so a changed schedule is seen on the scheduler's
 * next call. Schedule::missedSince is checked on its own.
 */
#include "core/scheduler.h"
#include "platform/fake_clock.h"

#include <QTest>

using core::MissedWhile;
using core::Schedule;
using core::ScheduleKind;
using core::Scheduler;

Q_DECLARE_METATYPE(Schedule)

namespace {

// Wednesday 1 September 2021, local time.
QDateTime at(int day, int hour, int minute, int second = 0, int ms = 0) {
    return QDateTime(QDate(2021, 9, day), QTime(hour, minute, second, ms));
}

// Weekday 0 with a known time makes a daily calendar, and catchUp asks for a late copy after a
// miss.
Schedule daily(QTime time, bool catchUp = false) {
    Schedule s;
    s.kind = ScheduleKind::Daily;
    s.calendar = {time, 0};
    s.timeKnown = true;
    s.catchUp = catchUp;
    return s;
}

// Starts from a daily schedule and adds only the weekday, with 1 for Monday.
Schedule weekly(int weekday, QTime time) {
    Schedule s = daily(time);
    s.kind = ScheduleKind::Weekly;
    s.calendar.weekday = weekday;
    s.dayKnown = true;
    return s;
}

// Sets only the period, so kind and the known flags keep Schedule's defaults.
Schedule every(double seconds) {
    Schedule s;
    s.periodSeconds = seconds;
    return s;
}

QList<double> seconds(int count, double each = 1) {
    return QList<double>(count, each);
}

// ClockSet breaks out to the last return, which also answers any value that the switch does not
// name.
QString whyText(MissedWhile why) {
    switch (why) {
    case MissedWhile::Asleep:
        return "asleep";
    case MissedWhile::NotRunning:
        return "not running";
    case MissedWhile::ClockSet:
        break;
    }
    return "clock set";
}

} // namespace

// The schedule's reckoning on a clock the test moves: when copies fall due, which moments are
// missed and why, and the countdown.
class TestScheduler : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void ticks_data() {
        QTest::addColumn<Schedule>("schedule");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("lastSeen");  // auto copy was on at start (invalid: turned on)
        QTest::addColumn<QList<double>>("steps"); // the seconds from one tick to the next
        QTest::addColumn<int>("copies");
        QTest::addColumn<QList<QDateTime>>("missed");
        QTest::addColumn<QString>("why");      // of the first miss
        QTest::addColumn<qint64>("firstLeft"); // the countdown at the first tick
        const QDateTime none;
        const QTime ten(10, 0);
        // From 9:59:58, the ticks come at 9:59:59, 10:00:00 and 10:00:01. The first countdown is 1
        // s, and ten brings one copy.
        QTest::newRow("Daily at ten, on time")
            << daily(ten) << at(1, 9, 59, 58) << none << seconds(3) << 1 << QList<QDateTime>{} << ""
            << qint64(1);
        // Ticks at 9:59:59.7, 10:00:00.9, 10:00:02.1 and 10:00:03.3 still bring exactly one copy,
        // and 0.3 s before ten the countdown reads 1.
        QTest::newRow("Daily, the ticks a little slow")
            << daily(ten) << at(1, 9, 59, 58, 500) << none << seconds(4, 1.2) << 1
            << QList<QDateTime>{} << "" << qint64(1);
        // The second tick comes at 10:59:59, so ten passed between ticks. It is reported as missed
        // while asleep, and no copy is made.
        QTest::newRow("Daily, asleep over ten")
            << daily(ten) << at(1, 9, 59, 58) << none << QList<double>{1, 3600} << 0
            << QList<QDateTime>{at(1, 10, 0)} << "asleep" << qint64(1);
        // With catch-up on, 29 one-second ticks after waking bring no copy, and the 30th brings
        // it. The miss is told once either way.
        QTest::newRow("Daily, asleep over ten, caught up 30 s later")
            << daily(ten, true) << at(1, 9, 59, 58) << none << QList<double>{1, 3600} + seconds(29)
            << 0 << QList<QDateTime>{at(1, 10, 0)} << "asleep" << qint64(1);
        QTest::newRow("... and the 30th second")
            << daily(ten, true) << at(1, 9, 59, 58) << none << QList<double>{1, 3600} + seconds(30)
            << 1 << QList<QDateTime>{at(1, 10, 0)} << "asleep" << qint64(1);
        // Resumed at 11:00 after being last seen at 9:00, ten passed while not running. The first
        // tick is at 11:00:01, 23 h less 1 s (82799 s) before tomorrow's ten.
        QTest::newRow("Daily, closed over ten")
            << daily(ten) << at(1, 11, 0) << at(1, 9, 0) << seconds(2) << 0
            << QList<QDateTime>{at(1, 10, 0)} << "not running" << qint64(82799);
        // With ten passing 2 s before the first tick at 10:00:02, the moment is copied rather than
        // missed, and the countdown is 86400 - 2.
        QTest::newRow("Daily, closed before ten and started after it within the second")
            << daily(ten) << at(1, 10, 0, 1) << at(1, 9, 0) << seconds(1) << 1 << QList<QDateTime>{}
            << "" << qint64(86398);
        // The 5th is a Sunday, so from the 9:00 tick Monday 10:00 is 25 h, or 90000 s, away.
        QTest::newRow("Weekly on Monday, from Sunday")
            << weekly(1, ten) << at(5, 8, 59, 59) << none << seconds(1) << 0 << QList<QDateTime>{}
            << "" << qint64(90000);
        // Ten on a Wednesday is no moment for a Monday schedule. From 9:59:59, the next Monday
        // 10:00 is 5 days and 1 s away.
        QTest::newRow("Weekly on Monday, not on a Wednesday")
            << weekly(1, ten) << at(1, 9, 59, 58) << none << seconds(3) << 0 << QList<QDateTime>{}
            << "" << qint64(5 * 86400 + 1);
        QTest::newRow("Weekly on Wednesday, on time")
            << weekly(3, ten) << at(1, 9, 59, 58) << none << seconds(3) << 1 << QList<QDateTime>{}
            << "" << qint64(1);
        QTest::newRow("every 5 s") << every(5) << at(1, 9, 0) << none << seconds(10) << 2
                                   << QList<QDateTime>{} << "" << qint64(4);
        // A period of 0 copies on every tick, and the countdown reads -1.
        QTest::newRow("every 0 s: each tick") << every(0) << at(1, 9, 0) << none << seconds(3) << 3
                                              << QList<QDateTime>{} << "" << qint64(-1);
        QTest::newRow("every hour and a half") << every(5400) << at(1, 9, 0) << none << seconds(3)
                                               << 0 << QList<QDateTime>{} << "" << qint64(5399);
        // A periodic schedule reports no miss for the two hours it was closed, and its countdown
        // starts afresh as after start.
        QTest::newRow("every 5 s looks at no moments")
            << every(5) << at(1, 11, 0) << at(1, 9, 0) << seconds(1) << 0 << QList<QDateTime>{}
            << "" << qint64(4);
    }
    void ticks() {
        QFETCH(Schedule, schedule);
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, lastSeen);
        QFETCH(QList<double>, steps);
        QFETCH(int, copies);
        QFETCH(QList<QDateTime>, missed);
        QFETCH(QString, why);
        QFETCH(qint64, firstLeft);
        platform::FakeClock clock(start);
        // The lambda captures schedule by reference, so the scheduler reads the row's schedule
        // whenever it asks for it.
        Scheduler scheduler(clock, [&] { return schedule; });
        if (lastSeen.isValid())
            scheduler.resume(lastSeen);
        else
            scheduler.start();
        int copied = 0;
        QList<QDateTime> told;
        QString firstWhy;
        std::optional<qint64> left;
        for (const double step : steps) {
            clock.advance(step);
            const Scheduler::Look look = scheduler.tick();
            QCOMPARE(look.now, clock.now());
            QVERIFY(look.countdown);
            if (!left)
                left = look.countdown->left;
            copied += look.copy ? 1 : 0;
            if (look.missed) {
                if (told.isEmpty())
                    firstWhy = whyText(look.missed->why);
                told << look.missed->due;
                // Told with the copy that will make up for it, when one will.
                QCOMPARE(look.missed->catchUpInSeconds.has_value(), schedule.catchUp);
            }
        }
        QCOMPARE(copied, copies);
        QCOMPARE(told, missed);
        QCOMPARE(firstWhy, why);
        QCOMPARE(left, std::optional<qint64>(firstLeft));
    }

    // The countdown's bar starts over when the schedule is chosen again, and for Daily when a
    // new time is chosen; Weekly waits for the next choice.
    void choicesRestartTheCountdown() {
        // The clock stays at 9:00 through every choice, so each span is measured from there: 3600
        // to ten, 7200 to eleven, and 3 h to Wednesday noon once Weekly is chosen.
        platform::FakeClock clock(at(1, 9, 0));
        Schedule schedule = daily(QTime(10, 0));
        Scheduler scheduler(clock, [&] { return schedule; });
        scheduler.scheduleChosen();
        QCOMPARE(scheduler.span(), 3600.0);
        schedule.calendar.chosen = QTime(11, 0);
        scheduler.timeChosen();
        QCOMPARE(scheduler.span(), 7200.0);
        schedule = weekly(3, QTime(12, 0));
        scheduler.timeChosen();
        QCOMPARE(scheduler.span(), 7200.0);
        scheduler.scheduleChosen();
        QCOMPARE(scheduler.span(), 3 * 3600.0);
        schedule.timeKnown = false; // nothing to measure to yet
        schedule.calendar.chosen = QTime(13, 0);
        scheduler.scheduleChosen();
        QCOMPARE(scheduler.span(), 3 * 3600.0);

        schedule = every(10);
        // After three one-second ticks elapsed is 3, and choosing the schedule again resets it to
        // 0.
        scheduler.start();
        for (int i = 0; i < 3; ++i) {
            clock.advance(1);
            scheduler.tick();
        }
        QCOMPARE(scheduler.elapsed(), 3);
        scheduler.scheduleChosen();
        QCOMPARE(scheduler.elapsed(), 0);
    }

    // What --status asks: the moment a timer last seen at `seen` did not reach.
    void missedSince_data() {
        QTest::addColumn<Schedule>("schedule");
        QTest::addColumn<QDateTime>("seen");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("due"); // invalid: none
        const QDateTime none;
        const Schedule ten = daily(QTime(10, 0));
        Schedule noTime = ten;
        noTime.timeKnown = false;
        Schedule noDay = weekly(3, QTime(10, 0));
        noDay.dayKnown = false;
        QTest::newRow("seen before, asked an hour after")
            << ten << at(1, 9, 0) << at(1, 11, 0) << at(1, 10, 0);
        QTest::newRow("never seen") << ten << none << at(1, 11, 0) << at(1, 10, 0);
        // Up to three seconds after ten, a running timer may still tick, so nothing is missed yet;
        // at four seconds past, the moment counts as missed.
        QTest::newRow("a running timer may not have ticked yet")
            << ten << at(1, 9, 0) << at(1, 10, 0, 3) << none;
        QTest::newRow("a second later it would have")
            << ten << at(1, 9, 0) << at(1, 10, 0, 4) << at(1, 10, 0);
        QTest::newRow("the timer met it") << ten << at(1, 10, 0) << at(1, 11, 0) << none;
        // Last seen yesterday before ten and asked today before ten, yesterday's ten is the moment
        // missed.
        QTest::newRow("yesterday's, closed since")
            << ten << at(1, 9, 0).addDays(-1) << at(1, 9, 0) << at(1, 10, 0).addDays(-1);
        QTest::newRow("Weekly on Wednesday")
            << weekly(3, QTime(10, 0)) << at(1, 9, 0) << at(1, 11, 0) << at(1, 10, 0);
        // No Monday lies between seen and now, so nothing was missed.
        QTest::newRow("Weekly on Monday")
            << weekly(1, QTime(10, 0)) << at(1, 9, 0) << at(1, 11, 0) << none;
        // Without a known time or day, and for periodic copies, there is no moment to miss.
        QTest::newRow("no time known") << noTime << at(1, 9, 0) << at(1, 11, 0) << none;
        QTest::newRow("no day known") << noDay << at(1, 9, 0) << at(1, 11, 0) << none;
        QTest::newRow("copy every") << every(5) << at(1, 9, 0) << at(1, 11, 0) << none;
    }
    void missedSince() {
        QFETCH(Schedule, schedule);
        QFETCH(QDateTime, seen);
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, due);
        QCOMPARE(schedule.missedSince(seen, now), due);
    }
};

QTEST_GUILESS_MAIN(TestScheduler)
#include "tst_scheduler.moc"
