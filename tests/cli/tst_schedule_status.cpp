/*
 * Checks cli::scheduledCopyNotRun, which takes the stored schedule settings, a run record and a
 * moment, and decides whether a Weekly or Daily copy fell due while nothing ran; if so, it returns
 * the sentence --status prints. check() turns each data row into FakeSettings values and a
 * RunRecord, and compares the result with the row's sentence, where an empty one means nothing is
 * said. Many rows mirror a row in the other table with one value moved, such as 15:27:56 against
 * 15:27:02 for a timer last seen at 15:26:30. A change to the grace after the moment, or to which
 * run counts, then fails a row.
 */
#include "cli/schedule_status.h"
#include "platform/fake_settings.h"
#include "store/keys.h"
#include "store/run_record.h"

#include <QTest>
#include <QTimeZone>

namespace {

// Wednesday 1 September 2021 and the days around it, in a zone with daylight saving.
QDateTime at(int month, int day, int hour, int minute, int second = 0) {
    // A fixed zone keeps the rows apart from the machine's own zone. The March rows fall on 28
    // March 2021, the night Berlin's clocks jump from 02:00 to 03:00.
    return QDateTime(QDate(2021, month, day), QTime(hour, minute, second),
                     QTimeZone("Europe/Berlin"));
}

// The schedule's choice as the window stores its three radio buttons: Weekly, Daily, Copy every.
const QStringList Weekly{"True", "False", "False"};
const QStringList Daily{"False", "True", "False"};
const QStringList CopyEvery{"False", "False", "True"};

// Every expected sentence is the due moment's description followed by this suffix.
const QString kNotRunning = QStringLiteral(" did not run: Replicanto was not running");
// Invalid: as timerSeen, started or missedDue it leaves that part of the record unset.
const QDateTime none;
// Tuesday's Daily copy, on time.
QDateTime lastRun() {
    // One second after Tuesday's 15:27 moment, so rows asked on Wednesday before 15:27 see the
    // last due copy as run.
    return at(8, 31, 15, 27, 1);
}

} // namespace

// Whether --status tells of a Weekly or Daily copy that fell due while Replicanto was not
// running, from the stored settings and run record at a given moment.
class TestScheduleStatus : public QObject {
    Q_OBJECT

    static void columns() {
        QTest::addColumn<QString>("autoCopy");    // StartStopState
        QTest::addColumn<QStringList>("options"); // Option1, Option2, Option3
        QTest::addColumn<QString>("time");        // Weekly Time, as the window stores it
        QTest::addColumn<QString>("day");         // Weekly
        QTest::addColumn<QDateTime>("timerSeen");
        // Only a valid value fills in a run: it ends 20 seconds later, is Automatic, and copied
        // three.
        QTest::addColumn<QDateTime>("started"); // the last recorded run
        QTest::addColumn<QDateTime>("missedDue");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("said"); // empty: nothing to say
    }

    // A row's settings and record, and what --status says of them at the row's moment.
    static void check() {
        QFETCH(QString, autoCopy);
        QFETCH(QStringList, options);
        QFETCH(QString, time);
        QFETCH(QString, day);
        QFETCH(QDateTime, timerSeen);
        QFETCH(QDateTime, started);
        QFETCH(QDateTime, missedDue);
        QFETCH(QDateTime, now);
        QFETCH(QString, said);

        platform::FakeSettings settings;
        auto put = [&](const QString& key, const QString& value) {
            // An empty cell leaves the key out altogether, which is how the rows for settings
            // never stored are built.
            if (!value.isEmpty())
                settings.values[key] = value;
        };
        put(store::key::kStartStopState, autoCopy);
        put(store::key::kWeeklyTime, time);
        put(store::key::kWeekly, day);
        put(store::key::kOption1, options[0]);
        put(store::key::kOption2, options[1]);
        put(store::key::kOption3, options[2]);
        store::RunRecord record;
        record.timerSeen = timerSeen;
        if (started.isValid()) {
            record.started = started;
            record.ended = started.addSecs(20);
            record.how = store::RunRecord::How::Automatic;
            record.copied = 3;
        }
        record.missedDue = missedDue;
        // A recorded missed moment counts as one missed copy, and an invalid one as none.
        record.missedCount = missedDue.isValid() ? 1 : 0;

        const std::optional<QString> line = cli::scheduledCopyNotRun(settings, record, now);
        // value_or folds std::nullopt and an empty sentence into the same empty string, so a row
        // whose said is empty passes either way.
        QCOMPARE(line.value_or(QString()), said);
    }

private Q_SLOTS:
    // Fixed so that whatever goes by the default QLocale gives the same result on every machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }

    void copyThatDidNotRun_data() {
        columns();
        // The timer last ticked at 15:26:30, before the moment, and the question comes 56 seconds
        // after it: late enough to tell, unlike the 15:27:02 row in nothingToTell.
        QTest::newRow("window closed before the moment, asked within the minute")
            << "On" << Daily << "15:27:00"
            << "" << at(9, 1, 15, 26, 30) << lastRun() << none << at(9, 1, 15, 27, 56)
            << "the copy due at 15:27" + kNotRunning;
        QTest::newRow("timer never seen, no run recorded")
            << "On" << Daily << "15:27:00"
            << "" << none << none << none << at(9, 1, 15, 30)
            << "the copy due at 15:27" + kNotRunning;
        // The run at 15:00 and the tick at 15:10 are both before 15:27, so neither stands for the
        // moment's copy.
        QTest::newRow("a run that started before the moment does not count")
            << "On" << Daily << "15:27:00"
            << "" << at(9, 1, 15, 10) << at(9, 1, 15, 0) << none << at(9, 1, 16, 0)
            << "the copy due at 15:27" + kNotRunning;
        // At 10:00 today's moment is still ahead, so the moment checked is yesterday's 15:27. The
        // last run (30 August) and the last tick (31 August 09:00) both come before it.
        QTest::newRow("yesterday's moment, closed since the morning before")
            << "On" << Daily << "15:27:00"
            << "" << at(8, 31, 9, 0) << at(8, 30, 15, 27, 1) << none << at(9, 1, 10, 0)
            << "the copy due at 15:27 yesterday" + kNotRunning;
        QTest::newRow("the window's 12-hour form of the time")
            << "On" << Daily << "3:27:00 PM"
            << "" << at(9, 1, 12, 0) << lastRun() << none << at(9, 1, 15, 28)
            << "the copy due at 15:27" + kNotRunning;
        QTest::newRow("choices stored as numbers")
            << "On" << QStringList{"0", "1", "0"} << "15:27:00"
            << "" << at(9, 1, 12, 0) << lastRun() << none << at(9, 1, 15, 28)
            << "the copy due at 15:27" + kNotRunning;
        // 02:30 does not exist in Berlin on 28 March, so the due moment becomes 03:00, and the
        // sentence names that time.
        QTest::newRow("a time the night skips falls after the gap")
            << "On" << Daily << "02:30:00"
            << "" << at(3, 28, 1, 59) << at(3, 27, 2, 30, 1) << none << at(3, 28, 3, 0, 30)
            << "the copy due at 03:00" + kNotRunning;
        // 30 August 2021 was a Monday. The last run was the Monday before, and the timer was last
        // seen the evening before the missed moment.
        QTest::newRow("weekly, closed since before Monday's moment")
            << "On" << Weekly << "15:27:00"
            << "Monday" << at(8, 29, 20, 0) << at(8, 23, 15, 27, 1) << none << at(9, 1, 10, 0)
            << "the copy due at 15:27 on Monday" + kNotRunning;
    }
    void copyThatDidNotRun() { check(); }

    void nothingToTell_data() {
        columns();
        // The timer ticked one second after the moment, so the window was open then and its own
        // run takes the moment, however late the question comes.
        QTest::newRow("the timer met the moment: the window's run is on")
            << "On" << Daily << "15:27:00"
            << "" << at(9, 1, 15, 27, 1) << lastRun() << none << at(9, 1, 15, 28, 30) << "";
        QTest::newRow("the timer met the moment: a long run is still on")
            << "On" << Daily << "15:27:00"
            << "" << at(9, 1, 15, 27, 1) << lastRun() << none << at(9, 1, 19, 0) << "";
        // Two seconds past the moment, the window's timer may just not have ticked yet, so nothing
        // is said.
        QTest::newRow("just past the moment: a running timer may not have ticked yet")
            << "On" << Daily << "15:27:00"
            << "" << at(9, 1, 15, 26, 30) << lastRun() << none << at(9, 1, 15, 27, 2) << "";
        QTest::newRow("before today's moment, yesterday's copy ran")
            << "On" << Daily << "15:27:00"
            << "" << at(8, 31, 18, 0) << lastRun() << none << at(9, 1, 15, 26, 59) << "";
        // Any recorded run that began after the moment is that moment's copy, whatever started it.
        QTest::newRow("a run started after the moment (--copy-now)")
            << "On" << Daily << "15:27:00"
            << "" << at(9, 1, 9, 0) << at(9, 1, 15, 40) << none << at(9, 1, 16, 0) << "";
        // A valid missedDue at the moment means the window already told of it.
        QTest::newRow("the window recorded it as missed already")
            << "On" << Daily << "15:27:00"
            << "" << at(9, 1, 9, 0) << lastRun() << at(9, 1, 15, 27) << at(9, 1, 16, 0) << "";
        QTest::newRow("auto copy off")
            << "Off" << Daily << "15:27:00"
            << "" << at(9, 1, 9, 0) << lastRun() << none << at(9, 1, 16, 0) << "";
        QTest::newRow("auto copy never stored")
            << "" << Daily << "15:27:00"
            << "" << at(9, 1, 9, 0) << lastRun() << none << at(9, 1, 16, 0) << "";
        // Only Weekly and Daily are checked; the third choice gives no sentence.
        QTest::newRow("copy every")
            << "On" << CopyEvery << "15:27:00"
            << "" << at(9, 1, 9, 0) << lastRun() << none << at(9, 1, 16, 0) << "";
        QTest::newRow("no stored time")
            << "On" << Daily << ""
            << "" << at(9, 1, 9, 0) << lastRun() << none << at(9, 1, 16, 0) << "";
        // A time that cannot be read gives no sentence.
        QTest::newRow("a stored time that is no time")
            << "On" << Daily << "teatime"
            << "" << at(9, 1, 9, 0) << lastRun() << none << at(9, 1, 16, 0) << "";
        // 26 August 2021 was the last Thursday before 1 September, and a run was recorded one
        // second after its 15:27.
        QTest::newRow("weekly on another day: its last moment's copy ran")
            << "On" << Weekly << "15:27:00"
            << "Thursday" << at(8, 31, 18, 0) << at(8, 26, 15, 27, 1) << none << at(9, 1, 16, 0)
            << "";
        // Same record as the reported Monday row; without a stored day there is no weekly moment
        // to miss.
        QTest::newRow("weekly without a day")
            << "On" << Weekly << "15:27:00"
            << "" << at(8, 29, 20, 0) << at(8, 23, 15, 27, 1) << none << at(9, 1, 16, 0) << "";
    }
    void nothingToTell() { check(); }

    // A run under way (a long --copy-now from cron, with the window closed) that began at or
    // after the moment is the copy of that moment; one that began before it is not.
    void aRunUnderWayCounts() {
        platform::FakeSettings settings;
        settings.values[store::key::kStartStopState] = "On";
        settings.values[store::key::kWeeklyTime] = "15:27:00";
        settings.values[store::key::kOption1] = "False";
        settings.values[store::key::kOption2] = "True";
        settings.values[store::key::kOption3] = "False";
        store::RunRecord record;
        record.started = lastRun();
        record.ended = lastRun().addSecs(20);
        record.timerSeen = at(9, 1, 9, 0);
        // A run under way that began exactly at 15:27 counts, so the bound is inclusive.
        record.beginRun(store::RunRecord::How::CommandLine, at(9, 1, 15, 27));
        QCOMPARE(cli::scheduledCopyNotRun(settings, record, at(9, 1, 16, 0)), std::nullopt);
        // The same check, with a run under way begun one second before the moment, reports the
        // moment as missed.
        record.beginRun(store::RunRecord::How::CommandLine, at(9, 1, 15, 26, 59));
        QCOMPARE(cli::scheduledCopyNotRun(settings, record, at(9, 1, 16, 0)),
                 "the copy due at 15:27" + kNotRunning);
    }
};

QTEST_APPLESS_MAIN(TestScheduleStatus)
#include "tst_schedule_status.moc"
