/*
 * Drives the schedule fixture through the auto copy countdown, daily and weekly times, late and
 * missed ticks and the panel's field rules, judging by the status line, the stored settings and
 * the copy count. Each test builds its own Schedule on a clock at 9:00 on a Wednesday, so spans
 * below are measured from that moment unless the clock is set. A table of changes is run against a
 * store that refuses writes, checking that each value not stored is reported under the handler's
 * procedure name and that the handler still did its other steps.
 */
#include "tests/schedule/schedule_fixture.h"
#include "tests/support/failing_store.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>

using testing::Schedule;

namespace {

// One handler run against a store that cannot be written: what is set up while the store still
// works, the change itself, and the handler's other steps, which must still have happened.
struct UnstoredChange {
    // Runs while writes still succeed; left empty when there is nothing to set up.
    std::function<void(Schedule&)> before;
    std::function<void(Schedule&)> change;
    // Reads back one effect the handler must reach after its failed writes, so a handler that
    // stops at the first failure fails the check.
    std::function<bool(Schedule&)> wentOn;
};

const QMap<QString, UnstoredChange>& unstoredChanges() {
    // Built once and shared by all rows; the keys must match the row names in
    // aStoreThatCannotBeWrittenIsReported_data, since rows are looked up by that text.
    static const QMap<QString, UnstoredChange> changes{
        {"Weekly chosen",
         {{},
          [](Schedule& s) { s.panel.weeklyChoice->click(); },
          [](Schedule& s) {
              return s.panel.weekdayList->isEnabled();
          }}},
        {"Daily chosen",
         {{},
          [](Schedule& s) { s.panel.dailyChoice->click(); },
          [](Schedule& s) {
              return s.panel.timeEdit->isEnabled();
          }}},
        {"Copy every chosen again",
         {[](Schedule& s) {
              s.turnOn();
              s.tick();
              s.tick();
              // Two ticks make two seconds elapsed, so the 0 checked after the change shows the
              // countdown restarted despite the failed writes.
              QCOMPARE(s.autoCopy.scheduler().elapsed(), 2);
          },
          [](Schedule& s) { s.panel.intervalChoice->click(); },
          [](Schedule& s) {
              return s.autoCopy.scheduler().elapsed() == 0;
          }}},
        {"day chosen",
         {[](Schedule& s) { s.panel.weeklyChoice->click(); },
          [](Schedule& s) { s.panel.weekdayList->setCurrentText("Friday"); },
          [](Schedule& s) {
              return s.panel.weekdayList->currentText() == "Friday";
          }}},
        {"time chosen",
         {[](Schedule& s) { s.panel.dailyChoice->click(); },
          [](Schedule& s) { s.panel.timeEdit->setTime(QTime(9, 30, 0)); },
          [](Schedule& s) {
              // The clock stands at 9:00, so a daily time of 9:30 gives 30 × 60 = 1800 seconds.
              return s.autoCopy.scheduler().span() == 1800.0;
          }}},
        {"hours typed",
         {{},
          [](Schedule& s) { s.panel.intervalHoursEdit->setText("2"); },
          [](Schedule& s) {
              return s.panel.intervalHoursEdit->text() == "2";
          }}},
        {"minutes typed",
         {{},
          [](Schedule& s) { s.panel.intervalMinutesEdit->setText("3"); },
          [](Schedule& s) {
              return s.panel.intervalMinutesEdit->text() == "3";
          }}},
        {"seconds typed",
         {{},
          [](Schedule& s) { s.panel.intervalSecondsEdit->setText("4"); },
          [](Schedule& s) {
              return s.panel.intervalSecondsEdit->text() == "4";
          }}},
        {"auto copy on",
         {{},
          [](Schedule& s) { s.panel.autoCopyButton->click(); },
          [](Schedule& s) {
              return s.autoCopy.interval() == 1000;
          }}},
        {"auto copy off",
         {[](Schedule& s) { s.panel.autoCopyButton->click(); },
          [](Schedule& s) { s.panel.autoCopyButton->click(); },
          [](Schedule& s) {
              return s.autoCopy.interval() == 0;
          }}},
        {"tick puts a default back",
         {[](Schedule& s) {
              s.panel.autoCopyButton->click();
              // A non-numeric seconds field makes the next tick put the default 5 back, a write
              // the refusing store then fails.
              s.panel.intervalSecondsEdit->setText("soon");
          },
          [](Schedule& s) { s.tick(); },
          [](Schedule& s) {
              // With a 5 second period and one tick gone, 4 seconds remain, so the countdown went
              // on after the failed write.
              return s.panel.intervalSecondsEdit->text() == "5" && s.line().endsWith("00:00:04");
          }}},
    };
    return changes;
}

} // namespace

class TestAutoCopy : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Expected texts such as 10:00 AM and 9:30:00 AM depend on the default locale.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void copyEveryFiveSeconds() {
        Schedule s;
        s.turnOn();
        QCOMPARE(s.settings.values["StartStopState"], "On");
        QCOMPARE(s.autoCopy.interval(), 1000);
        QStringList shown;
        for (int i = 0; i < 5; ++i) {
            s.tick();
            shown << s.line().mid(QString("On. Next copy will occur in: ").size());
        }
        // The default period is 5 seconds: the copy is made on the fifth tick, the one that
        // reaches 00:00:00, and five more ticks make the second.
        QCOMPARE(shown, (QStringList{"00:00:04", "00:00:03", "00:00:02", "00:00:01", "00:00:00"}));
        QCOMPARE(s.copies, 1);
        QCOMPARE(s.autoCopy.interval(), 1000); // back on after the copy
        for (int i = 0; i < 5; ++i)
            s.tick();
        QCOMPARE(s.copies, 2);
    }

    void longPeriods_data() {
        QTest::addColumn<QString>("hours");
        QTest::addColumn<QString>("firstLine");
        QTest::newRow("one hour") << "1"
                                  << "On. Next copy will occur in: 00:59:59";
        // Expected to read like one hour, so whole days drop out of the hours shown: 25 hours less
        // one second is 24:59:59, shown as 00:59:59.
        QTest::newRow("25 hours") << "25"
                                  << "On. Next copy will occur in: 00:59:59";
        // 1.5 hours is 5400 seconds; one tick later 5399 remain, which is 01:29:59.
        QTest::newRow("an hour and a half") << "1.5"
                                            << "On. Next copy will occur in: 01:29:59";
    }
    void longPeriods() {
        QFETCH(QString, hours);
        QFETCH(QString, firstLine);
        Schedule s;
        s.panel.intervalHoursEdit->setText(hours);
        // Set to 0 so that only the hours count toward the period.
        s.panel.intervalSecondsEdit->setText("0");
        s.turnOn();
        s.tick();
        QCOMPARE(s.line(), firstLine);
        QCOMPARE(s.copies, 0);
    }

    void badFieldsAreRepairedAndNegativePeriodsAreAlwaysDue() {
        Schedule s;
        s.turnOn();
        s.panel.intervalSecondsEdit->setText("");
        s.panel.intervalHoursEdit->setText("lots");
        // One tick repairs both fields, the empty seconds to 5 and the unreadable hours to 0, and
        // stores both.
        s.tick();
        QCOMPARE(s.panel.intervalSecondsEdit->text(), "5");
        QCOMPARE(s.settings.values["Text3"], "5");
        QCOMPARE(s.settings.values["Text1"], "0");
        s.panel.intervalSecondsEdit->setText("-3");
        // A negative period is due at once, so each of the two ticks copies.
        s.tick();
        s.tick();
        QCOMPARE(s.copies, 2);
        s.panel.intervalHoursEdit->setText("99999999999999");
        s.tick(); // a period far beyond what the bar can show
        QVERIFY(s.errors.isEmpty());
    }

    void toggleKeepsTheCountdownAndChoosingAgainRestartsIt() {
        Schedule s;
        s.turnOn();
        s.tick();
        s.tick();
        s.panel.autoCopyButton->click();
        QCOMPARE(s.panel.autoCopyButton->text(), "Turn On Auto Copy");
        QCOMPARE(s.settings.values["StartStopState"], "Off");
        QCOMPARE(s.bar->format(), "Progress Bar");
        // Called without moving the clock; while off, the tick writes the off text.
        s.autoCopy.onTimerTick();
        QCOMPARE(s.line(), "Auto Copy is Off.");
        s.turnOn();
        s.tick();
        // Two seconds were counted before turning off and one now, so 5 − 3 = 2 remain: off and on
        // again keeps the count.
        QCOMPARE(s.line(), "On. Next copy will occur in: 00:00:02");
        s.panel.intervalChoice->click();
        s.tick();
        // Choosing Copy every again starts over, so one tick leaves 4.
        QCOMPARE(s.line(), "On. Next copy will occur in: 00:00:04");
    }

    void dailyAtTen() {
        Schedule s;
        s.clock.set(QDateTime(QDate(2021, 9, 1), QTime(9, 59, 58)));
        s.chooseDaily(QTime(10, 0, 0));
        s.turnOn();
        s.tick(); // 9:59:59
        QCOMPARE(s.line(), "On. Next copy will occur in: 00:00:01");
        s.tick(); // 10:00:00
        QCOMPARE(s.line(), "On. Next copy will occur in: 00:00:00");
        QCOMPARE(s.copies, 1);
        s.tick(); // 10:00:01: on to tomorrow's copy
        // The next due moment is tomorrow at 10:00, 86399 seconds after 10:00:01.
        QCOMPARE(s.line(), "On. Next copy will occur in: 23:59:59");
        QCOMPARE(s.copies, 1);
    }

    void weeklyOnMonday() {
        Schedule s;
        s.clock.set(QDateTime(QDate(2021, 9, 5), QTime(8, 59, 59))); // a Sunday
        s.panel.timeEdit->setTime(QTime(10, 0, 0));
        s.panel.weeklyChoice->click();
        s.panel.weekdayList->setCurrentText("Monday");
        s.turnOn();
        s.tick();
        // From Sunday 9:00:00 to Monday 10:00:00 is 25 hours, shown as one day and 01:00:00 with
        // the day's name.
        QCOMPARE(s.line(), "On. Next copy will occur in: 1 day 01:00:00 [Monday]");
        s.clock.set(QDateTime(QDate(2021, 9, 5), QTime(9, 59, 59)));
        s.tick(); // Sunday 10:00:00
        QCOMPARE(s.copies, 0);
        s.clock.set(QDateTime(QDate(2021, 9, 6), QTime(9, 59, 59)));
        s.tick(); // Monday 10:00:00
        QCOMPARE(s.copies, 1);
    }

    void aSkippedSecondStillCopiesOnce_data() {
        QTest::addColumn<double>("step");
        QTest::newRow("1.2 s") << 1.2;
        QTest::newRow("0.9 s") << 0.9;
        QTest::newRow("2.5 s") << 2.5;
        QTest::newRow("0.4 s, three ticks in the second") << 0.4;
    }
    void aSkippedSecondStillCopiesOnce() {
        QFETCH(double, step);
        Schedule s;
        // With a 1.2 s step the ticks land at 9:59:59.9 and then 10:00:01.1, so no tick shows
        // 10:00:00 yet one copy is made; with 0.4 s several ticks fall just after 10:00 and none
        // may copy again.
        s.clock.set(QDateTime(QDate(2021, 9, 1), QTime(9, 59, 50, 300)));
        s.chooseDaily(QTime(10, 0, 0));
        s.turnOn();
        while (s.clock.now().time() < QTime(10, 0, 5))
            s.tick(step);
        QCOMPARE(s.copies, 1);
    }

    void aMachineThatSleptIsToldOfTheMiss() {
        Schedule s;
        s.clock.set(QDateTime(QDate(2021, 9, 1), QTime(9, 59, 58)));
        s.chooseDaily(QTime(10, 0, 0));
        s.turnOn();
        s.tick(0.5);
        s.tick(5.6); // woke up at 10:00:04.1: a copy that late is no longer on time
        QCOMPARE(s.copies, 0);
        QCOMPARE(s.line(), "The copy due at 10:00 AM was missed while the computer was asleep.");
        QCOMPARE(s.missed.size(), 1);
    }

    void turningOffDuringTheCopyIsHonoured() {
        Schedule s;
        s.holdCopy = true;
        s.panel.intervalSecondsEdit->setText("1");
        s.turnOn();
        s.tick();
        QCOMPARE(s.copies, 1);
        QVERIFY(s.autoCopy.isCopying());
        // While the copy runs the interval is 0; after the off click, finishing the copy must not
        // start the timer again.
        QCOMPARE(s.autoCopy.interval(), 0);
        s.panel.autoCopyButton->click(); // off while copying
        s.finishCopy();
        QCOMPARE(s.autoCopy.interval(), 0);
        QVERIFY(!s.panel.timer->isActive());
    }

    void frameRules() {
        Schedule s;
        QVERIFY(!s.panel.timeEdit->isEnabled());
        s.panel.weeklyChoice->click();
        QVERIFY(s.panel.timeEdit->isEnabled() && s.panel.weekdayList->isEnabled());
        // Option1 and Option3 hold the stored states of the Weekly and Copy every choices.
        QCOMPARE(s.settings.values["Option1"], "True");
        QCOMPARE(s.settings.values["Option3"], "False");
        s.panel.dailyChoice->click();
        QVERIFY(s.panel.timeEdit->isEnabled() && !s.panel.weekdayList->isEnabled());
        s.panel.intervalChoice->click();
        QVERIFY(!s.panel.timeEdit->isEnabled() && !s.panel.weekdayList->isEnabled());

        // In Daily a new time refreshes the span; in Weekly it waits.
        s.panel.dailyChoice->click();
        s.panel.timeEdit->setTime(QTime(9, 30, 0));
        QCOMPARE(s.autoCopy.scheduler().span(), 1800.0);
        QCOMPARE(s.settings.values["Weekly Time"], "9:30:00 AM");
        s.panel.weekdayList->setCurrentText("Wednesday"); // today
        s.panel.weeklyChoice->click();
        s.panel.timeEdit->setTime(QTime(11, 0, 0));
        // Wednesday is today, and 11:00 set in Weekly leaves the span at 1800 until Weekly is
        // chosen again, which gives 11:00 − 9:00 = 7200 seconds.
        QCOMPARE(s.autoCopy.scheduler().span(), 1800.0);
        s.panel.weeklyChoice->click();
        QCOMPARE(s.autoCopy.scheduler().span(), 7200.0);
    }

    void typingAndLeavingAField() {
        Schedule s;
        s.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&s.window));
        // Cleared before connecting, so stores counts only the changes made by the three typed
        // keys.
        int stores = 0;
        s.panel.intervalMinutesEdit->clear();
        QObject::connect(s.panel.intervalMinutesEdit, &QLineEdit::textChanged, [&] { ++stores; });
        s.panel.intervalMinutesEdit->setFocus();
        QTest::keyClicks(s.panel.intervalMinutesEdit, "12x");
        QCOMPARE(stores, 3);
        QCOMPARE(s.settings.values["Text2"], "12x");
        s.panel.intervalSecondsEdit->setFocus();
        // Leaving the field brings the numeric prompt and sends focus back; QTRY waits while the
        // event loop gets there.
        QTRY_COMPARE(s.prompts.messages(), QStringList{"Must be a numeric entry."});
        QTRY_VERIFY(s.panel.intervalMinutesEdit->hasFocus());
        QCOMPARE(s.panel.intervalMinutesEdit->text(), "12x");
    }

    void aStoreThatCannotBeWrittenIsReported_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("procedure");
        QTest::addColumn<int>("reports"); // one per value that could not be stored
        // Choosing an option writes three values and so gives three reports; each other change
        // writes one.
        QTest::newRow("Weekly chosen") << "Weekly chosen"
                                       << "Option1_Click" << 3;
        QTest::newRow("Daily chosen") << "Daily chosen"
                                      << "Option2_Click" << 3;
        QTest::newRow("Copy every chosen again") << "Copy every chosen again"
                                                 << "Option3_Click" << 3;
        QTest::newRow("day chosen") << "day chosen"
                                    << "cboWeekly_Change" << 1;
        QTest::newRow("time chosen") << "time chosen"
                                     << "dtpWeekly_Change" << 1;
        QTest::newRow("hours typed") << "hours typed"
                                     << "Text1_Change" << 1;
        QTest::newRow("minutes typed") << "minutes typed"
                                       << "Text2_Change" << 1;
        QTest::newRow("seconds typed") << "seconds typed"
                                       << "Text3_Change" << 1;
        QTest::newRow("auto copy on") << "auto copy on"
                                      << "PushButton13_Click" << 1;
        QTest::newRow("auto copy off") << "auto copy off"
                                       << "PushButton13_Click" << 1;
        // The default put back by a tick is reported under the seconds field's handler.
        QTest::newRow("tick puts a default back") << "tick puts a default back"
                                                  << "Text3_Change" << 1;
    }
    void aStoreThatCannotBeWrittenIsReported() {
        QFETCH(QString, change);
        QFETCH(QString, procedure);
        QFETCH(int, reports);
        const UnstoredChange& c = unstoredChanges()[change];
        Schedule s;
        if (c.before)
            c.before(s);
        QVERIFY(s.errors.isEmpty());
        // Writes are refused only from here, after before has run with no errors.
        testing::refuseWrites(s.settings);
        c.change(s);
        QCOMPARE(s.settings.failedWrites, reports);
        QCOMPARE(s.errors.size(), reports);
        for (const core::AppError& e : s.errors) {
            QCOMPARE(e.module, "Form1");
            QCOMPARE(e.procedure, procedure);
            QVERIFY(e.description.contains("could not be written"));
        }
        QVERIFY(c.wentOn(s));
    }

    void restoreFromTheStore() {
        Schedule s;
        s.settings.values = {{"Option2", "True"},
                             {"Option3", "False"},
                             {"Weekly Time", "10:00:00 AM"},
                             {"Weekly", "Friday"},
                             {"Text1", "2"}};
        core::Trap trap([&](const core::AppError& e) { s.errors << e; }, "Form1", "Form_Load");
        // Choice, then time and day, then period; errors go to the trap's handler under Form1 and
        // Form_Load.
        s.panel.restoreChoice(trap);
        s.panel.restoreTimeAndDay(trap);
        s.panel.restorePeriod(trap);
        QVERIFY(s.errors.isEmpty());
        QVERIFY(s.panel.dailyChoice->isChecked());
        QVERIFY(s.panel.timeEdit->isEnabled() && !s.panel.weekdayList->isEnabled());
        QCOMPARE(s.panel.timeEdit->time(), QTime(10, 0));
        QCOMPARE(s.autoCopy.scheduler().span(), 3600.0); // Daily: the time's arrival refreshes it
        QCOMPARE(s.panel.weekdayList->currentText(), "Friday");
        QCOMPARE(s.panel.intervalHoursEdit->text(), "2");
        QCOMPARE(s.settings.values["Text3"], "5"); // defaults become stored values
    }

    void badStoredValuesAreReportedAndLeft() {
        Schedule s;
        s.settings.values = {{"Option1", "maybe"},
                             {"Weekly Time", "teatime"},
                             {"Weekly", "Funday"},
                             {"StartStopState", "sideways"}};
        core::Trap trap([&](const core::AppError& e) { s.errors << e; }, "Form1", "Form_Load");
        s.autoCopy.restoreState(trap);
        s.panel.restoreChoice(trap);
        s.panel.restoreTimeAndDay(trap);
        QCOMPARE(s.errors.size(), 3);
        // After the bad values the choice stays on Copy every, the time at midnight and unknown,
        // and auto copy off.
        QVERIFY(s.panel.intervalChoice->isChecked());
        QCOMPARE(s.panel.timeEdit->time(), QTime(0, 0));
        QVERIFY(!s.model.timeKnown());
        QCOMPARE(s.panel.autoCopyButton->text(), "Turn On Auto Copy");
        QCOMPARE(s.autoCopy.interval(), 0);
    }

    void restoredStates() {
        for (const char* state : {"On", "Off"}) {
            Schedule s;
            s.settings.values["StartStopState"] = state;
            // A trap with no handler; only the restored state is checked.
            core::Trap trap({}, "Form1", "Form_Load");
            s.autoCopy.restoreState(trap);
            const bool on = QString(state) == "On";
            QCOMPARE(s.autoCopy.interval(), on ? 1000 : 0);
            QCOMPARE(s.panel.autoCopyButton->text(),
                     on ? "Turn Off Auto Copy" : "Turn On Auto Copy");
            // The restored off state has its own text, unlike the "Auto Copy is Off." a tick
            // writes.
            if (!on)
                QCOMPARE(s.line(), "Auto Copy is Turned Off.");
        }
    }
};

QTEST_MAIN(TestAutoCopy)
#include "tst_auto_copy.moc"
