/*
 * Checks the schedule's pure helpers: second counts shown as a time of day, half-to-even rounding,
 * number and time texts, seconds to a chosen time, and when a tick has reached the chosen moment.
 * initTestCase fixes the default locale to US English, so texts such as AM/PM come out the same on
 * every machine.
 */
#include "schedule/schedule_math.h"

#include <QTest>

using schedule::reachedMoment;

class TestScheduleMath : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // Only the time of day is kept: 90000 s is a day and 3600 s, so 01:00:00. A negative count is
    // shown by its size, so -3600 also gives 01:00:00.
    void formatSeconds_data() {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0 << "00:00:00";
        QTest::newRow("four") << 4 << "00:00:04";
        QTest::newRow("hour less one") << 3599 << "00:59:59";
        QTest::newRow("past a day") << 90000 << "01:00:00";
        QTest::newRow("25 hours less one") << 89999 << "00:59:59";
        QTest::newRow("negative") << -3600 << "01:00:00";
        QTest::newRow("most negative") << INT_MIN << "03:14:08"; // 2147483648 s: 24855 days on
        // INT_MAX is 2147483647 s, one less than the size of INT_MIN, so it lands one second
        // earlier, at 03:14:07.
        QTest::newRow("most positive") << INT_MAX << "03:14:07";
    }
    void formatSeconds() {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        QCOMPARE(schedule::FormatSeconds(seconds), text);
    }

    // Halves go to the even neighbour: 2.5 to 2 and 3.5 to 4, and -2.5 keeps its sign. Values off
    // a half round to the nearest, as 2.6 to 3.
    void halfGoesToEven() {
        QCOMPARE(schedule::roundHalfEven(2.5), 2);
        QCOMPARE(schedule::roundHalfEven(3.5), 4);
        QCOMPARE(schedule::roundHalfEven(-2.5), -2);
        QCOMPARE(schedule::roundHalfEven(2.6), 3);
    }

    void numbers_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("number");
        QTest::newRow("integer") << "12" << true;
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
        QCOMPARE(schedule::isNumber(text), number);
    }

    void numbersInTheUsersFormat() {
        const QLocale de(QLocale::German, QLocale::Germany);
        QVERIFY(schedule::isNumber("1,5", de));
        QCOMPARE(schedule::numberValue("1,5", de), 1.5);
    }

    // The milliseconds of now are dropped, not rounded: from 9:59:58.700 to 10:00 is 2 s, where
    // rounding would give 1. A chosen time already past today gives a negative count, so 9:00
    // gives -3598.
    void secondsUntilTheChosenTime() {
        const QDateTime now(QDate(2021, 9, 1), QTime(9, 59, 58, 700));
        QCOMPARE(schedule::SecondsUntilChosenTime(now, QTime(10, 0)), 2);
        QCOMPARE(schedule::SecondsUntilChosenTime(now, QTime(9, 59, 58)), 0);
        QCOMPARE(schedule::SecondsUntilChosenTime(now, QTime(9, 0)), -3598);
    }

    // Under the US default the text is in 12-hour form with AM/PM and parses back to the same
    // time. A 24-hour text without seconds is also taken, and a text that is no time gives an
    // empty result.
    void timeTexts() {
        const QTime t(22, 5, 9);
        QCOMPARE(schedule::timeText(t), "10:05:09 PM");
        QCOMPARE(schedule::parseTimeText(schedule::timeText(t)), t);
        QCOMPARE(schedule::parseTimeText("07:30"), QTime(7, 30));
        QVERIFY(!schedule::parseTimeText("teatime").has_value());
        QCOMPARE(schedule::dayName(QDate(2021, 9, 1)), "Wednesday");
    }

    void chosenSecondReached() {
        const QDate day(2021, 9, 1);
        const QTime chosen(10, 0, 0);
        auto at = [&](int h, int m, int s, int ms) {
            return QDateTime(day, QTime(h, m, s, ms));
        };
        // The clock shows the chosen second.
        QVERIFY(reachedMoment({}, at(10, 0, 0, 400), chosen));
        // A skipped second: crossed between two ticks at most 3 s apart.
        QCOMPARE(reachedMoment(at(9, 59, 59, 900), at(10, 0, 1, 100), chosen),
                 QDateTime(day, chosen));
        QVERIFY(!reachedMoment(at(9, 59, 57, 0), at(10, 0, 1, 100), chosen)); // 4.1 s: asleep
        // Both ticks fall after 10:00:00, so no crossing of the chosen second lies between them.
        QVERIFY(!reachedMoment(at(10, 0, 1, 0), at(10, 0, 2, 0), chosen));
        // Midnight: the crossing belongs to the day it happened on.
        QCOMPARE(reachedMoment(QDateTime(day.addDays(-1), QTime(23, 59, 59, 500)),
                               QDateTime(day, QTime(0, 0, 1, 100)), QTime(0, 0, 0)),
                 QDateTime(day, QTime(0, 0, 0)));
    }
};

QTEST_APPLESS_MAIN(TestScheduleMath)
#include "tst_schedule_math.moc"
