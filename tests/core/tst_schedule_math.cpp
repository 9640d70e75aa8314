/*
 * Checks the time arithmetic and texts that the schedule code rests on: clock-style seconds,
 * rounding, number parsing in a locale, seconds to a chosen time, time and weekday texts, local
 * moments across clock changes, and Calendar's next and last due moments. It also checks how due
 * moments and countdowns are worded. Each slot calls the core functions directly, with no clock or
 * scheduler involved.
 */
#include "core/schedule_math.h"

#include <QTest>

using core::Calendar;

namespace {

QDateTime utc(int y, int mo, int d, int h, int mi, int s = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

} // namespace

class TestScheduleMath : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before all slots. The en-US default makes "10:05:09 PM", "8/25/21" and "Wednesday"
    // the expected texts on any machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void formatSeconds_data() {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0 << "00:00:00";
        QTest::newRow("four") << 4 << "00:00:04";
        QTest::newRow("hour less one") << 3599 << "00:59:59";
        // The text wraps at a day: 90000 s is 86400 + 3600, so it reads 01:00:00, and 89999 gives
        // 00:59:59.
        QTest::newRow("past a day") << 90000 << "01:00:00";
        QTest::newRow("25 hours less one") << 89999 << "00:59:59";
        // A negative count shows its size, so -3600 gives 01:00:00. The size of INT_MIN,
        // 2147483648, does not fit an int; less 2147472000 s it leaves 11648 s, which is 03:14:08.
        QTest::newRow("negative") << -3600 << "01:00:00";
        QTest::newRow("most negative") << INT_MIN << "03:14:08"; // 2147483648 s: 24855 days on
        QTest::newRow("most positive") << INT_MAX << "03:14:07";
    }
    void formatSeconds() {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        QCOMPARE(core::FormatSeconds(seconds), text);
    }

    void halfGoesToEven() {
        // Ties go to the even neighbour, below zero too, and a non-tie like 2.6 rounds as usual.
        QCOMPARE(core::roundHalfEven(2.5), 2);
        QCOMPARE(core::roundHalfEven(3.5), 4);
        QCOMPARE(core::roundHalfEven(-2.5), -2);
        QCOMPARE(core::roundHalfEven(2.6), 3);
    }

    void numbers_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("number");
        QTest::newRow("integer") << "12" << true;
        // Blanks around a number are allowed, but empty text, all-blank text and trailing letters
        // are not.
        QTest::newRow("blanks") << "  5 " << true;
        QTest::newRow("negative") << "-3" << true;
        QTest::newRow("fraction") << "1.5" << true;
        QTest::newRow("letters") << "12x" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("blank") << "   " << false;
    }
    void numbers() {
        QFETCH(QString, text);
        QFETCH(bool, number);
        QCOMPARE(core::isNumber(text), number);
    }

    void numbersInTheUsersFormat() {
        const QLocale de(QLocale::German, QLocale::Germany);
        QVERIFY(core::isNumber("1,5", de));
        QCOMPARE(core::numberValue("1,5", de), 1.5);
    }

    void secondsUntilTheChosenTime() {
        const QDateTime now(QDate(2021, 9, 1), QTime(9, 59, 58, 700));
        // now is 9:59:58.700, and all three results match counting whole seconds from 9:59:58: 2
        // to 10:00, 0 to 9:59:58 and -3598 to 9:00. A time already passed gives a negative count,
        // not one for tomorrow.
        QCOMPARE(core::SecondsUntilChosenTime(now, QTime(10, 0)), 2);
        QCOMPARE(core::SecondsUntilChosenTime(now, QTime(9, 59, 58)), 0);
        QCOMPARE(core::SecondsUntilChosenTime(now, QTime(9, 0)), -3598);
    }

    void timeTexts() {
        const QTime t(22, 5, 9);
        QCOMPARE(core::timeText(t), "10:05:09 PM");
        // Text made by timeText parses back to the same time, and a 24-hour "07:30" without
        // seconds is read too.
        QCOMPARE(core::parseTimeText(core::timeText(t)), t);
        QCOMPARE(core::parseTimeText("07:30"), QTime(7, 30));
        QVERIFY(!core::parseTimeText("teatime").has_value());
        QCOMPARE(core::dayName(QDate(2021, 9, 1)), "Wednesday");
    }

    // A day's chosen local time as a moment: the first second after a gap when the clocks go
    // forward over it, the first of the two when they go back over it.
    void momentsAroundClockChanges_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QTime>("chosen");
        QTest::addColumn<QDateTime>("moment");
        const QByteArray berlin = "Europe/Berlin", newYork = "America/New_York";
        QTest::newRow("Berlin, ordinary day")
            << berlin << QDate(2026, 6, 1) << QTime(2, 30) << utc(2026, 6, 1, 0, 30);
        // In Berlin's spring night, local 02:00 to 03:00 does not exist. 2:30, 2:00 and 3:00 all
        // give 01:00 UTC, which is 03:00 at +2, while 1:59:59 at +1 gives 00:59:59 UTC.
        QTest::newRow("Berlin forward, in the gap")
            << berlin << QDate(2026, 3, 29) << QTime(2, 30) << utc(2026, 3, 29, 1, 0);
        QTest::newRow("Berlin forward, the gap's first second")
            << berlin << QDate(2026, 3, 29) << QTime(2, 0) << utc(2026, 3, 29, 1, 0);
        QTest::newRow("Berlin forward, the last second before")
            << berlin << QDate(2026, 3, 29) << QTime(1, 59, 59) << utc(2026, 3, 29, 0, 59, 59);
        QTest::newRow("Berlin forward, after the gap")
            << berlin << QDate(2026, 3, 29) << QTime(3, 0) << utc(2026, 3, 29, 1, 0);
        // In the autumn night, local 02:00 to 03:00 happens twice. 2:30 takes the first pass at
        // +2, so 00:30 UTC, while 3:00 happens once at +1, so 02:00 UTC.
        QTest::newRow("Berlin back, twice: the first")
            << berlin << QDate(2026, 10, 25) << QTime(2, 30) << utc(2026, 10, 25, 0, 30);
        QTest::newRow("Berlin back, once")
            << berlin << QDate(2026, 10, 25) << QTime(3, 0) << utc(2026, 10, 25, 2, 0);
        // New York follows the same pattern at -4 and -5: the skipped 2:30 gives 07:00 UTC, and
        // the doubled 1:30 takes its first pass, 05:30 UTC.
        QTest::newRow("New York forward, in the gap")
            << newYork << QDate(2026, 3, 8) << QTime(2, 30) << utc(2026, 3, 8, 7, 0);
        QTest::newRow("New York back, twice: the first")
            << newYork << QDate(2026, 11, 1) << QTime(1, 30) << utc(2026, 11, 1, 5, 30);
        QTest::newRow("New York back, once")
            << newYork << QDate(2026, 11, 1) << QTime(2, 30) << utc(2026, 11, 1, 7, 30);
    }
    void momentsAroundClockChanges() {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, day);
        QFETCH(QTime, chosen);
        QFETCH(QDateTime, moment);
        const QTimeZone tz(zone);
        QVERIFY(tz.isValid());
        const QDateTime got = core::momentOn(day, chosen, tz);
        QCOMPARE(got.toUTC(), moment);
        QCOMPARE(got.date(), day); // the local day it falls on is the day asked for
    }

    // Over the nights the clocks change, a daily copy falls due once each night.
    void oneDueMomentEachNight_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDate>("night");
        QTest::addColumn<QTime>("chosen");
        QTest::newRow("Berlin forward")
            << QByteArray("Europe/Berlin") << QDate(2026, 3, 29) << QTime(2, 30);
        QTest::newRow("Berlin back")
            << QByteArray("Europe/Berlin") << QDate(2026, 10, 25) << QTime(2, 30);
        QTest::newRow("New York forward")
            << QByteArray("America/New_York") << QDate(2026, 3, 8) << QTime(2, 30);
        QTest::newRow("New York back")
            << QByteArray("America/New_York") << QDate(2026, 11, 1) << QTime(1, 30);
    }
    void oneDueMomentEachNight() {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, night);
        QFETCH(QTime, chosen);
        const QTimeZone tz(zone);
        const Calendar daily{chosen, 0};
        // Walk the due moments from the evening before to the evening after.
        QDateTime at(night.addDays(-1), QTime(20, 0), tz);
        QList<QDateTime> due;
        // Each search starts one second after the last find, because nextDue returns a moment
        // equal to its argument; without that step the loop would keep finding the same moment.
        for (QDateTime next = daily.nextDue(at);
             next < QDateTime(night.addDays(1), QTime(20, 0), tz);
             next = daily.nextDue(next.addSecs(1)))
            due << next;
        // Exactly two moments fall in these 24 hours: the night's own, even where 2:30 is skipped
        // or doubled, and the next day's at exactly the chosen time.
        QCOMPARE(due.size(), 2);
        QCOMPARE(due[0].toTimeZone(tz).date(), night);
        QCOMPARE(due[1].toTimeZone(tz).date(), night.addDays(1));
        QCOMPARE(due[1].toTimeZone(tz).time(), chosen);
        // The last due moment, looked for from any second after it, is the night's one.
        QCOMPARE(daily.lastDue(due[0].addSecs(qint64(3) * 3600)), due[0]);
    }

    void weeklyMomentsKeepToTheirDay() {
        const Calendar monday{QTime(10, 0), 1};
        const QDateTime sunday(QDate(2021, 9, 5), QTime(9, 0)); // a Sunday
        // From Sunday 9:00, the next due moment is Monday 10:00 and the last is the Monday six
        // days earlier.
        QCOMPARE(monday.nextDue(sunday), QDateTime(QDate(2021, 9, 6), QTime(10, 0)));
        QCOMPARE(monday.lastDue(sunday), QDateTime(QDate(2021, 8, 30), QTime(10, 0)));
        // At the moment itself it is both the last and the next.
        const QDateTime at(QDate(2021, 9, 6), QTime(10, 0));
        QCOMPARE(monday.nextDue(at), at);
        QCOMPARE(monday.lastDue(at), at);
        // Weekdays are numbered 1 for Monday to 7 for Sunday. An unknown name gives 0, and
        // weekdayName gives empty text outside 1 to 7.
        QCOMPARE(core::dayNumber("Monday"), 1);
        QCOMPARE(core::dayNumber("Sunday"), 7);
        QCOMPARE(core::dayNumber("Caturday"), 0);
        for (int day = 1; day <= 7; ++day)
            QCOMPARE(core::dayNumber(core::weekdayName(day)), day);
        QCOMPARE(core::weekdayName(3), "Wednesday");
        QCOMPARE(core::weekdayName(0), QString());
        QCOMPARE(core::weekdayName(8), QString());
    }

    // How the missed-copy lines name a due moment: the time alone today (with its seconds only
    // when it has some), then "yesterday", the weekday within the week, the date beyond it; all
    // in the time zone of `now`.
    void dueTexts_data() {
        QTest::addColumn<QDateTime>("due");
        QTest::addColumn<QString>("text");
        // now is Wednesday 12:00 UTC. The due moments are in UTC too, so each text shows its own
        // clock time.
        QTest::newRow("today") << utc(2021, 9, 1, 10, 0) << "10:00 AM";
        QTest::newRow("today, with seconds") << utc(2021, 9, 1, 10, 0, 30) << "10:00:30 AM";
        QTest::newRow("yesterday") << utc(2021, 8, 31, 23, 30) << "11:30 PM yesterday";
        QTest::newRow("earlier this week") << utc(2021, 8, 29, 10, 0) << "10:00 AM on Sunday";
        QTest::newRow("six days back") << utc(2021, 8, 26, 10, 0) << "10:00 AM on Thursday";
        // Seven days back is again a Wednesday, so from there on the short date is shown instead
        // of a weekday.
        QTest::newRow("a week back") << utc(2021, 8, 25, 10, 0) << "10:00 AM on 8/25/21";
        // 01:15 at +3 is 22:15 UTC the evening before, so in now's UTC it reads as 10:15 PM
        // yesterday.
        QTest::newRow("another zone: now's day and time")
            << QDateTime(QDate(2021, 9, 1), QTime(1, 15), QTimeZone(3 * 3600))
            << "10:15 PM yesterday";
    }
    void dueTexts() {
        QFETCH(QDateTime, due);
        QFETCH(QString, text);
        QCOMPARE(core::dueText(due, utc(2021, 9, 1, 12, 0)), text);
    }

    void countdowns_data() {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("within a day") << qint64(3599) << "00:59:59";
        QTest::newRow("a day and more")
            << qint64(86400 + 16 * 3600 + 7 * 60 + 20) << "1 day 16:07:20";
        QTest::newRow("six days") << qint64(6 * 86400 + 5) << "6 days 00:00:05";
        QTest::newRow("none") << qint64(0) << "00:00:00";
    }
    void countdowns() {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(core::countdownText(seconds), text);
    }
};

QTEST_APPLESS_MAIN(TestScheduleMath)
#include "tst_schedule_math.moc"
