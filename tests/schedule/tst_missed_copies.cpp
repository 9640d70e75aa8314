#include "tests/schedule/schedule_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTest>
#include <QTimeZone>

#include <ctime>

using testing::Schedule;

namespace {

const QString kNext = "On. Next copy will occur in: ";

// Sets TZ for the process while it lives, so that the clock's local time follows that zone.
class ZoneForTheProcess {
public:
    explicit ZoneForTheProcess(const QByteArray& zone)
        : old_(qgetenv("TZ"))
        , had_(qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", zone);
        tzset();
    }
    ~ZoneForTheProcess() {
        if (had_)
            qputenv("TZ", old_);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray old_;
    bool had_;
};

} // namespace

class TestMissedCopies : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // "Catch up missed copies" does something for Weekly and Daily only: under Copy every (the
    // choice a new window has) it is greyed out, whatever it holds.
    void catchUpIsForWeeklyAndDailyOnly() {
        Schedule s;
        s.panel.intervalChoice->click();
        QVERIFY(!s.catchUp.box()->isEnabled());
        s.panel.dailyChoice->click();
        QVERIFY(s.catchUp.box()->isEnabled());
        s.panel.intervalChoice->click();
        QVERIFY(!s.catchUp.box()->isEnabled());
        s.panel.weeklyChoice->click();
        QVERIFY(s.catchUp.box()->isEnabled());
    }

    // The machine sleeps (or the program is frozen) across 10:00:
    // the miss is told; with catch-up on, one copy follows about 30 s after it was noticed, and
    // the next day's copy keeps to the calendar.
    void aMomentPassedInASleep_data() {
        QTest::addColumn<bool>("catchUp");
        QTest::newRow("catch-up off") << false;
        QTest::newRow("catch-up on") << true;
    }
    void aMomentPassedInASleep() {
        QFETCH(bool, catchUp);
        Schedule s;
        s.catchUp.box()->setChecked(catchUp);
        QCOMPARE(s.settings.values.value("Catch Up"), catchUp ? "On" : "");
        s.clock.set(QDateTime(QDate(2021, 9, 1), QTime(9, 59, 0)));
        s.chooseDaily(QTime(10, 0, 0));
        s.turnOn();
        s.tick();
        s.tick(2 * 3600); // wakes at 11:59:01
        QCOMPARE(s.copies, 0);
        QCOMPARE(s.missed, (QList<QDateTime>{QDateTime(QDate(2021, 9, 1), QTime(10, 0))}));
        const QString said = "The copy due at 10:00 AM was missed while the computer was asleep.";
        QCOMPARE(s.line(), catchUp ? said + " It will be made in 30 seconds." : said);
        QCOMPARE(s.timerSeen, s.clock.now()); // noted at once: a restart does not tell it again
        // The line stays while the catch-up waits, counting down.
        for (int i = 0; i < 29; ++i) {
            s.tick();
            const int left = 29 - i;
            QCOMPARE(s.line(), !catchUp ? said
                               : left == 1
                                   ? said + " It will be made in 1 second."
                                   : said + QString(" It will be made in %1 seconds.").arg(left));
        }
        QCOMPARE(s.copies, 0);
        s.tick(); // 30 s after it was noticed
        QCOMPARE(s.copies, catchUp ? 1 : 0);
        for (int i = 0; i < 120; ++i)
            s.tick();
        QCOMPARE(s.copies, catchUp ? 1 : 0);
        QVERIFY2(s.line().startsWith(kNext + "21:58:"), qPrintable(s.line()));
        // The next day, on time, as the calendar says.
        s.clock.set(QDateTime(QDate(2021, 9, 2), QTime(9, 59, 58)));
        s.tick();
        QCOMPARE(s.missed.size(), 1); // a long gap with no new moment in it is no miss
        s.tick();
        QCOMPARE(s.copies, catchUp ? 2 : 1);
    }

    // However many moments a long sleep covers, one miss is told and one copy makes up for it.
    void aWeekAsleepIsOneCatchUp() {
        Schedule s;
        s.catchUp.box()->setChecked(true);
        s.clock.set(QDateTime(QDate(2021, 9, 1), QTime(12, 0, 0)));
        s.chooseDaily(QTime(10, 0, 0));
        s.turnOn();
        s.tick();
        s.tick(7 * 86400);
        QCOMPARE(s.missed, (QList<QDateTime>{QDateTime(QDate(2021, 9, 8), QTime(10, 0))}));
        for (int i = 0; i < 60; ++i)
            s.tick();
        QCOMPARE(s.copies, 1);
    }

    // Late by a skipped second or two is on time; later than 3 s is a miss.
    void howLateIsMissed_data() {
        QTest::addColumn<double>("gap");
        QTest::addColumn<bool>("copied");
        QTest::newRow("2.5 s gap") << 2.5 << true;
        QTest::newRow("3 s late") << 3.5 << true;
        QTest::newRow("4 s late") << 4.5 << false;
    }
    void howLateIsMissed() {
        QFETCH(double, gap);
        QFETCH(bool, copied);
        Schedule s;
        s.clock.set(QDateTime(QDate(2021, 9, 1), QTime(9, 59, 59, 500)));
        s.chooseDaily(QTime(10, 0, 0));
        s.turnOn();
        s.autoCopy.onTimerTick();
        s.tick(gap);
        QCOMPARE(s.copies, copied ? 1 : 0);
        QCOMPARE(s.missed.size(), copied ? 0 : 1);
    }

    // Started again after the program was not running across its moment: the timer recorded
    // when it last ran, and the first tick looks back to it.
    void aMomentPassedWhileNotRunning_data() {
        QTest::addColumn<QDateTime>("lastSeen");
        QTest::addColumn<bool>("catchUp");
        QTest::addColumn<int>("missed");
        QTest::addColumn<int>("copies");
        const QDate today(2021, 9, 1);
        QTest::newRow("last ran yesterday")
            << QDateTime(today.addDays(-1), QTime(23, 0)) << false << 1 << 0;
        QTest::newRow("last ran yesterday, catch-up")
            << QDateTime(today.addDays(-1), QTime(23, 0)) << true << 1 << 1;
        QTest::newRow("last ran after the moment")
            << QDateTime(today, QTime(10, 0, 30)) << true << 0 << 0;
        QTest::newRow("never ran") << QDateTime() << true << 0 << 0;
    }
    void aMomentPassedWhileNotRunning() {
        QFETCH(QDateTime, lastSeen);
        QFETCH(bool, catchUp);
        QFETCH(int, missed);
        QFETCH(int, copies);
        Schedule s;
        s.timerSeen = lastSeen;
        s.catchUp.box()->setChecked(catchUp);
        s.settings.values["StartStopState"] = "On";
        s.clock.set(QDateTime(QDate(2021, 9, 1), QTime(11, 0, 0)));
        s.chooseDaily(QTime(10, 0, 0));
        core::Trap trap([&](const core::AppError& e) { s.errors << e; }, "Form1", "Form_Load");
        s.autoCopy.restoreState(trap);
        s.tick();
        QCOMPARE(s.missed.size(), missed);
        if (missed > 0)
            QVERIFY2(s.line().startsWith("The copy due at 10:00 AM was missed while Replicanto "
                                         "was not running."),
                     qPrintable(s.line()));
        for (int i = 0; i < 40; ++i)
            s.tick();
        QCOMPARE(s.copies, copies);
    }

    // The desktop's word that the machine woke up looks at the schedule at once.
    void wakingUpLooksAtOnce() {
        Schedule s;
        s.clock.set(QDateTime(QDate(2021, 9, 1), QTime(9, 0, 0)));
        s.chooseDaily(QTime(10, 0, 0));
        s.turnOn();
        s.tick();
        s.clock.advance(3 * 3600);
        s.autoCopy.wokeUp();
        QCOMPARE(s.missed.size(), 1);
        s.tick();
        QCOMPARE(s.missed.size(), 1); // told once
    }

    // A catch-up that waits is dropped when auto copy is turned off.
    void offDropsTheCatchUp() {
        Schedule s;
        s.catchUp.box()->setChecked(true);
        s.clock.set(QDateTime(QDate(2021, 9, 1), QTime(9, 0, 0)));
        s.chooseDaily(QTime(10, 0, 0));
        s.turnOn();
        s.tick();
        s.tick(3 * 3600);
        QVERIFY(s.autoCopy.catchUpAt().isValid());
        s.panel.autoCopyButton->click();
        s.panel.autoCopyButton->click();
        for (int i = 0; i < 60; ++i)
            s.tick();
        QCOMPARE(s.copies, 0);
    }

    // Daily and Weekly copy once on the nights the clocks change: a time the night does not
    // have runs at the first second after the gap, one it has twice runs the first time.
    void onceOnTheNightsTheClocksChange_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDate>("night"); // each a Sunday
        QTest::addColumn<QTime>("chosen");
        QTest::addColumn<bool>("weekly");
        QTest::addColumn<bool>("viaTZ"); // the clock in local time, TZ set for the process
        QTest::addColumn<QDateTime>("copiedAt");
        const QByteArray berlin = "Europe/Berlin", newYork = "America/New_York";
        auto utc = [](int mo, int d, int h, int mi) {
            return QDateTime(QDate(2026, mo, d), QTime(h, mi), Qt::UTC);
        };
        for (const bool weekly : {false, true}) {
            const QByteArray mode = weekly ? "Weekly, " : "Daily, ";
            QTest::newRow(mode + "Berlin forward") << berlin << QDate(2026, 3, 29) << QTime(2, 30)
                                                   << weekly << false << utc(3, 29, 1, 0);
            QTest::newRow(mode + "Berlin back") << berlin << QDate(2026, 10, 25) << QTime(2, 30)
                                                << weekly << false << utc(10, 25, 0, 30);
            QTest::newRow(mode + "New York forward") << newYork << QDate(2026, 3, 8) << QTime(2, 30)
                                                     << weekly << false << utc(3, 8, 7, 0);
            QTest::newRow(mode + "New York back") << newYork << QDate(2026, 11, 1) << QTime(1, 30)
                                                  << weekly << false << utc(11, 1, 5, 30);
        }
        QTest::newRow("Daily, New York back, TZ")
            << newYork << QDate(2026, 11, 1) << QTime(1, 30) << false << true << utc(11, 1, 5, 30);
        QTest::newRow("Daily, Berlin forward, TZ")
            << berlin << QDate(2026, 3, 29) << QTime(2, 30) << false << true << utc(3, 29, 1, 0);
    }
    void onceOnTheNightsTheClocksChange() {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, night);
        QFETCH(QTime, chosen);
        QFETCH(bool, weekly);
        QFETCH(bool, viaTZ);
        QFETCH(QDateTime, copiedAt);
        std::optional<ZoneForTheProcess> local;
        if (viaTZ)
            local.emplace(zone);
        const QTime from = chosen.addSecs(-40 * 60);
        const QDateTime start =
            viaTZ ? QDateTime(night, from) : QDateTime(night, from, QTimeZone(zone));
        Schedule s;
        s.clock.set(start);
        s.panel.timeEdit->setTime(chosen);
        if (weekly) {
            s.panel.weeklyChoice->click();
            s.panel.weekdayList->setCurrentText("Sunday");
        } else {
            s.panel.dailyChoice->click();
        }
        s.turnOn();
        QList<QDateTime> copiedAtTicks;
        // Every second of the night, real time, past both readings of a doubled hour.
        while (start.secsTo(s.clock.now()) < qint64(3) * 3600) {
            const int before = s.copies;
            s.tick();
            if (s.copies != before)
                copiedAtTicks << s.clock.now().toUTC();
        }
        QCOMPARE(copiedAtTicks, QList<QDateTime>{copiedAt});
        QVERIFY(s.missed.isEmpty());
    }

    // The status line counts down to the copy that will really run.
    void countdownsTellTheTruth_data() {
        QTest::addColumn<QString>("day"); // empty: Daily
        QTest::addColumn<QTime>("chosen");
        QTest::addColumn<QString>("line"); // on Wednesday 2021-09-01 at 9:00:00
        QTest::newRow("Weekly, another day")
            << "Monday" << QTime(10, 0) << kNext + "5 days 01:00:00 [Monday]";
        QTest::newRow("Weekly, tomorrow, sooner than a day")
            << "Thursday" << QTime(8, 0) << kNext + "23:00:00 [Thursday]";
        QTest::newRow("Weekly, today, time passed")
            << "Wednesday" << QTime(8, 0) << kNext + "6 days 23:00:00 [Wednesday]";
        QTest::newRow("Weekly, today, to come")
            << "Wednesday" << QTime(9, 30) << kNext + "00:30:00 [Wednesday]";
        QTest::newRow("Daily, time passed") << "" << QTime(8, 0) << kNext + "23:00:00";
        QTest::newRow("Daily, to come") << "" << QTime(10, 0) << kNext + "01:00:00";
    }
    void countdownsTellTheTruth() {
        QFETCH(QString, day);
        QFETCH(QTime, chosen);
        QFETCH(QString, line);
        Schedule s;
        s.clock.set(QDateTime(QDate(2021, 9, 1), QTime(8, 59, 59)));
        s.panel.timeEdit->setTime(chosen);
        if (day.isEmpty()) {
            s.panel.dailyChoice->click();
        } else {
            s.panel.weekdayList->setCurrentText(day);
            s.panel.weeklyChoice->click();
        }
        s.turnOn();
        s.tick();
        QCOMPARE(s.line(), line);
        // The bar follows the same time: it starts empty and fills as the copy comes nearer.
        QCOMPARE(s.bar->value(), 0);
        const int max = s.bar->maximum();
        QVERIFY(max > 0);
        s.tick(600);
        QCOMPARE(s.bar->value(), 600);
        QCOMPARE(s.bar->maximum(), max);
    }
};

QTEST_MAIN(TestMissedCopies)
#include "tst_missed_copies.moc"
