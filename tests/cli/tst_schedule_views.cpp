#include "cli/schedule_status.h"
#include "store/run_record.h"
#include "store/schedule_settings.h"
#include "tests/schedule/schedule_fixture.h"

#include <QTest>

using Values = QMap<QString, QString>;

namespace {

QDateTime at(int month, int day, int hour, int minute, int second = 0) {
    return QDateTime(QDate(2021, month, day), QTime(hour, minute, second));
}

// Auto copy on, Daily at ten, as the window stores it; rows change a value or two.
Values dailyAtTen(const Values& changes = {}) {
    Values v{{"StartStopState", "On"}, {"Option1", "False"}, {"Option2", "True"},
             {"Option3", "False"},     {"Weekly", "Monday"}, {"Weekly Time", "10:00:00 AM"},
             {"Text1", "0"},           {"Text2", "0"},       {"Text3", "5"}};
    v.insert(changes);
    return v;
}

} // namespace

// --status and the window read the stored schedule through the same model, and tell of the same
// missed moment: the window when it starts and ticks, --status when asked instead.
class TestScheduleViews : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void bothSeeTheSameSchedule_data() {
        QTest::addColumn<Values>("stored");
        QTest::addColumn<QDateTime>("seen"); // the timer, when the window last ran
        QTest::addColumn<QDateTime>("due");  // the moment both tell of (invalid: none)
        const QDateTime nine = at(9, 1, 9, 0);
        const QDateTime ten = at(9, 1, 10, 0);
        const QDateTime none;
        QTest::newRow("Daily, closed over ten") << dailyAtTen() << nine << ten;
        QTest::newRow("Daily, the timer met it") << dailyAtTen() << ten.addSecs(1) << none;
        QTest::newRow("Weekly on Wednesday")
            << dailyAtTen({{"Option1", "True"}, {"Option2", "False"}, {"Weekly", "Wednesday"}})
            << nine << ten;
        QTest::newRow("Weekly on Monday, closed since Sunday")
            << dailyAtTen({{"Option1", "True"}, {"Option2", "False"}}) << at(8, 29, 20, 0)
            << at(8, 30, 10, 0);
        QTest::newRow("Weekly on a day that is none")
            << dailyAtTen({{"Option1", "True"}, {"Option2", "False"}, {"Weekly", "Funday"}})
            << at(8, 29, 20, 0) << none;
        QTest::newRow("choices stored as numbers")
            << dailyAtTen({{"Option1", "0"}, {"Option2", "1"}, {"Option3", "0"}}) << nine << ten;
        QTest::newRow("auto copy off") << dailyAtTen({{"StartStopState", "Off"}}) << nine << none;
        QTest::newRow("Copy every")
            << dailyAtTen({{"Option2", "False"}, {"Option3", "True"}}) << nine << none;
    }
    void bothSeeTheSameSchedule() {
        QFETCH(Values, stored);
        QFETCH(QDateTime, seen);
        QFETCH(QDateTime, due);
        const QDateTime now = at(9, 1, 11, 0);

        // --status, from the store as the window left it.
        platform::FakeSettings settings;
        settings.values = stored;
        store::ScheduleSettings status(std::as_const(settings));
        status.load();
        store::RunRecord record;
        record.timerSeen = seen;
        const std::optional<QString> said = cli::scheduledCopyNotRun(status, record, now);
        QCOMPARE(cli::scheduledCopyNotRun(settings, record, now), said);

        // The window starting a second before, as Form_Load restores it, then its first tick.
        testing::Schedule window;
        window.settings.values = stored;
        window.timerSeen = seen;
        window.clock.set(now.addSecs(-1));
        core::Trap trap({}, "Form1", "Form_Load");
        window.autoCopy.restoreState(trap);
        window.panel.restoreChoice(trap);
        window.panel.restoreTimeAndDay(trap);
        window.panel.restorePeriod(trap);
        window.catchUp.restore(trap, 1); // the step's number matters not here
        window.tick();

        const core::Schedule a = status.schedule();
        const core::Schedule b = window.model.schedule();
        QCOMPARE(a.kind, b.kind);
        QCOMPARE(a.calendar.chosen, b.calendar.chosen);
        QCOMPARE(a.calendar.weekday, b.calendar.weekday);
        QCOMPARE(a.statesMoments(), b.statesMoments());
        QCOMPARE(a.periodSeconds, b.periodSeconds);
        QCOMPARE(status.autoCopyOn(), window.model.autoCopyOn());

        QCOMPARE(window.missed, due.isValid() ? QList<QDateTime>{due} : QList<QDateTime>{});
        QCOMPARE(window.copies, 0);
        if (due.isValid()) {
            QVERIFY(window.missedLines[0].endsWith("was missed while Replicanto was not running."));
            QCOMPARE(said.value_or("nothing"), "the copy due at " + core::dueText(due, now) +
                                                   " did not run: Replicanto was not running");
        } else {
            QCOMPARE(said, std::nullopt);
        }
    }
};

QTEST_MAIN(TestScheduleViews)
#include "tst_schedule_views.moc"
