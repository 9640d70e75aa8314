#include "tests/schedule/schedule_fixture.h"

#include <QCheckBox>
#include <QTest>

using testing::Schedule;

namespace {

const QString kNext = "On. Next copy will occur in: ";
const QString kSetOver = "The copy due at 10:00 AM was missed because the clock was changed.";
const QString kAsleep = "The copy due at 10:00 AM was missed while the computer was asleep.";
const QString kInThirty = " It will be made in 30 seconds.";

// One thing that happens to the machine and its clocks, and what the timer shows after it.
struct Event {
    enum Kind {
        Ticks,    // `amount` ticks, a second apart
        Idle,     // `amount` seconds pass on both clocks with no tick (asleep, or nothing due),
                  // then a tick
        SetClock, // the wall clock alone is set `amount` seconds on, then a tick a second later
        WakeUp,   // the wall clock moves `amount` seconds on while the clock nobody sets stands
                  // still (some count no sleep), and the desktop tells of the wake-up
    };
    Kind kind;
    double amount;
    int copies;   // copies made so far
    QString line; // the status line then
};
using Story = QList<Event>;

void happen(Schedule& s, const Event& e) {
    switch (e.kind) {
    case Event::Ticks:
        for (int i = 0; i < int(e.amount); ++i)
            s.tick();
        break;
    case Event::Idle:
        s.tick(e.amount);
        break;
    case Event::SetClock:
        s.clock.set(s.clock.now().addMSecs(qRound64(e.amount * 1000)));
        s.tick();
        break;
    case Event::WakeUp:
        s.clock.set(s.clock.now().addMSecs(qRound64(e.amount * 1000)));
        s.autoCopy.wokeUp();
        break;
    }
}

QDateTime on(int day, QTime time) {
    return QDateTime(QDate(2021, 9, day), time);
}

} // namespace

Q_DECLARE_METATYPE(Event)

class TestClockChanges : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // A Daily copy while the wall clock is set forward and back, or the machine sleeps: a
    // moment the clock was set over is told as such and copied when the clock reaches it
    // again; a moment copied, or missed in a sleep, is not copied a second time, and the
    // countdown runs past it to the next copy.
    void daily_data() {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QTime>("chosen");
        QTest::addColumn<bool>("catchUp");
        QTest::addColumn<Story>("story");
        QTest::addColumn<QStringList>("missedLines");
        QTest::addColumn<int>("takenBack"); // of those, by a clock set back before them
        const QTime ten(10, 0);
        const int day = 86400;

        QTest::newRow("a day forward, caught up, and back")
            << on(1, QTime(9, 59, 58)) << ten << true
            << Story{{Event::Ticks, 3, 1, kNext + "23:59:59"},
                     {Event::Idle, 7199, 1, kNext + "22:00:00"}, // 12:00:00
                     {Event::SetClock, day, 1, kSetOver + kInThirty},
                     {Event::Ticks, 30, 2, kNext + "21:59:29"}, // the catch-up
                     {Event::SetClock, -day, 2, kNext + "21:59:28"},
                     {Event::Idle, 79166, 2, kNext + "00:00:02"},
                     {Event::Ticks, 3, 3, kNext + "23:59:59"}}
            << QStringList{kSetOver + kInThirty} << 1;
        QTest::newRow("a day forward and back before the catch-up")
            << on(1, QTime(9, 59, 58)) << ten << true
            << Story{{Event::Ticks, 3, 1, kNext + "23:59:59"},
                     {Event::Idle, 7199, 1, kNext + "22:00:00"},
                     {Event::SetClock, day, 1, kSetOver + kInThirty},
                     {Event::Ticks, 10, 1, kSetOver + " It will be made in 20 seconds."},
                     {Event::SetClock, -day, 1, kNext + "21:59:48"},
                     {Event::Ticks, 40, 1, kNext + "21:59:08"},
                     {Event::Idle, 79146, 1, kNext + "00:00:02"},
                     {Event::Ticks, 3, 2, kNext + "23:59:59"}}
            << QStringList{kSetOver + kInThirty} << 1;
        QTest::newRow("set forward over the moment and left so")
            << on(1, QTime(9, 0)) << ten << true
            << Story{{Event::Ticks, 1, 0, kNext + "00:59:59"},
                     {Event::SetClock, 3 * 3600, 0, kSetOver + kInThirty},
                     {Event::Ticks, 30, 1, kNext + "21:59:28"},
                     {Event::Idle, 79166, 1, kNext + "00:00:02"},
                     {Event::Ticks, 3, 2, kNext + "23:59:59"}}
            << QStringList{kSetOver + kInThirty} << 0;
        QTest::newRow("an hour back after the copy")
            << on(1, QTime(14, 59, 58)) << QTime(15, 0) << true
            << Story{{Event::Ticks, 3, 1, kNext + "23:59:59"},
                     {Event::Idle, 1799, 1, kNext + "23:30:00"}, // 15:30:00
                     {Event::SetClock, -3600, 1, kNext + "1 day 00:29:59"},
                     {Event::Idle, 1796, 1, kNext + "1 day 00:00:03"},
                     {Event::Ticks, 5, 1, kNext + "23:59:58"}, // past 15:00 again
                     {Event::Idle, 86396, 1, kNext + "00:00:02"},
                     {Event::Ticks, 3, 2, kNext + "23:59:59"}}
            << QStringList{} << 0;
        QTest::newRow("set a little forward just past the moment")
            << on(1, QTime(9, 59, 58, 900)) << ten << false
            << Story{{Event::Ticks, 1, 0, kNext + "00:00:01"},
                     {Event::SetClock, 2.5, 1, kNext + "23:59:57"}} // 10:00:03.4, in time
            << QStringList{} << 0;
        QTest::newRow("asleep over the moment, caught up, then set back")
            << on(1, QTime(9, 0)) << ten << true
            << Story{{Event::Ticks, 1, 0, kNext + "00:59:59"},
                     {Event::Idle, 3 * 3600, 0, kAsleep + kInThirty},
                     {Event::Ticks, 30, 1, kNext + "21:59:29"},
                     {Event::SetClock, -3 * 3600, 1, kNext + "1 day 00:59:28"},
                     {Event::Idle, 3565, 1, kNext + "1 day 00:00:03"},
                     {Event::Ticks, 5, 1, kNext + "23:59:58"}}
            << QStringList{kAsleep + kInThirty} << 0;
        QTest::newRow("asleep over the moment, told by the desktop")
            << on(1, QTime(9, 0)) << ten << false
            << Story{{Event::Ticks, 1, 0, kNext + "00:59:59"},
                     {Event::WakeUp, 3 * 3600, 0, kAsleep},
                     {Event::Ticks, 1, 0, kAsleep}}
            << QStringList{kAsleep} << 0;
    }
    void daily() {
        QFETCH(QDateTime, start);
        QFETCH(QTime, chosen);
        QFETCH(bool, catchUp);
        QFETCH(Story, story);
        QFETCH(QStringList, missedLines);
        QFETCH(int, takenBack);
        Schedule s;
        s.catchUp.box()->setChecked(catchUp);
        s.clock.set(start);
        s.chooseDaily(chosen);
        s.turnOn();
        for (qsizetype i = 0; i < story.size(); ++i) {
            happen(s, story[i]);
            const QByteArray where = "after event " + QByteArray::number(i + 1) + ", at " +
                                     s.clock.now().toString(Qt::ISODate).toUtf8();
            QVERIFY2(s.copies == story[i].copies,
                     where + ": " + QByteArray::number(s.copies) + " copies");
            QVERIFY2(s.line() == story[i].line, where + ": " + s.line().toUtf8());
        }
        QCOMPARE(s.missedLines, missedLines);
        QCOMPARE(s.takenBack, takenBack);
        QVERIFY(s.errors.isEmpty());
    }
};

QTEST_MAIN(TestClockChanges)
#include "tst_clock_changes.moc"
