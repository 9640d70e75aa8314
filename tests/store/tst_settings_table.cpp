/*
 * Checks the settings table and ScheduleSettings against the exact texts an older settings file
 * holds. Tests look settings up by key with settingNamed, write and read them through the typed
 * store helpers on a FakeSettings map, and compare both the raw stored text and the typed value.
 * One test writes kOldFile where SettingsStore looks and checks that a full load and write-back
 * leaves every value unchanged. The rest cover invalid stored values, the changed signal, a store
 * whose writes fail, and a ScheduleSettings built on a const store. initTestCase must run first,
 * because the store and the locale-dependent texts rely on what it sets.
 */
#include "core/app_error.h"
#include "platform/fake_settings.h"
#include "store/keys.h"
#include "store/schedule_settings.h"
#include "store/settings_file.h"
#include "store/settings_store.h"
#include "tests/support/failing_store.h"
#include "tests/support/temp_dir.h"

#include <QDir>
#include <QSet>
#include <QTest>

using store::ScheduleSettings;
using Kind = ScheduleSettings::Kind;
using Unit = ScheduleSettings::Unit;

// Lets Kind values travel through QTest data columns and QFETCH in
// changesAreStoredAsTheyAlwaysWere.
Q_DECLARE_METATYPE(Kind)

namespace {

// Linear search over the whole table by key. A key that is not in the table ends the process, so a
// mistyped key in a data row stops the run instead of yielding a bad reference.
const store::Setting& settingNamed(const QString& key) {
    for (const store::Setting* s : store::allSettings())
        if (s->key == key)
            return *s;
    // qFatal does not return, so nothing is returned after the loop.
    qFatal("no setting %s", qPrintable(key));
}

// A settings file as versions before the table wrote it, schedule and all.
const QByteArray kOldFile = "[General]\n"
                            "Catch%20Up=On\n"
                            "Copy%20On%20Connect=Off\n"
                            "Extension=txt\n"
                            "Minimized=Off\n"
                            "Only%20Changed=On\n"
                            "Option1=False\n"
                            "Option2=True\n"
                            "Option3=False\n"
                            "StartStopState=On\n"
                            "Text1=0\n"
                            "Text2=1.5\n"
                            "Text3=5\n"
                            "Weekly=Friday\n"
                            "Weekly%20Time=10:00:00 AM\n"
                            "Windows%20Startup=On\n";

} // namespace

// The settings table: every value is stored in the very text it always was, and read back typed.
class TestSettingsTable : public QObject {
    Q_OBJECT

    testing::TempDir config_;

private Q_SLOTS:
    void initTestCase() {
        // Fixes the locale so time texts such as "9:30:00 AM" come out the same on every machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // QSettings takes the user config directory from XDG_CONFIG_HOME on Unix-like systems, so
        // SettingsStore opens its file inside this temporary directory.
        qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
    }

    // Each key once; each default of a flag reads in the flag's form.
    void theTable() {
        // Duplicate keys collapse in the set, so the count check below passes only if every key
        // appears once.
        QSet<QString> keys;
        for (const store::Setting* s : store::allSettings()) {
            keys.insert(s->key);
            // Only the On/Off and True/False forms are flags; day, time and number settings are
            // not checked here.
            const bool flag = s->form == store::Form::OnOff || s->form == store::Form::TrueFalse;
            // Settings with no default are skipped; any other flag default must pass flagValue for
            // that flag's own form.
            if (flag && !s->fallback.isEmpty())
                QVERIFY2(store::flagValue(s->form, s->fallback), qPrintable(s->key));
        }
        QCOMPARE(keys.size(), store::allSettings().size());
    }

    // Written typed, the stored text is exactly the old one; read back, it gives the value.
    void flagsRoundTrip_data() {
        // Each row pairs a key with the bool to write and the exact text expected; On/Off settings
        // store "On"/"Off", the Option choices store "True"/"False".
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("text");
        QTest::newRow("auto copy on") << "StartStopState" << true << "On";
        QTest::newRow("auto copy off") << "StartStopState" << false << "Off";
        QTest::newRow("catch-up") << "Catch Up" << true << "On";
        QTest::newRow("copy on connect") << "Copy On Connect" << false << "Off";
        QTest::newRow("only changed") << "Only Changed" << true << "On";
        QTest::newRow("at login") << "Windows Startup" << true << "On";
        QTest::newRow("in the tray") << "Minimized" << false << "Off";
        QTest::newRow("weekly chosen") << "Option1" << true << "True";
        QTest::newRow("daily not chosen") << "Option2" << false << "False";
    }
    void flagsRoundTrip() {
        QFETCH(QString, key);
        QFETCH(bool, on);
        QFETCH(QString, text);
        const store::Setting& setting = settingNamed(key);
        platform::FakeSettings settings;
        store::writeFlag(settings, setting, on);
        // The map must hold this one entry and nothing else, so writeFlag adds no other keys.
        QCOMPARE(settings.values, (QMap<QString, QString>{{key, text}}));
        // Stored carries the raw text, whether the key was absent, and the parsed value as an
        // optional.
        const store::Stored<bool> read = store::readFlag(settings, setting);
        QCOMPARE(read.text, text);
        QVERIFY(!read.missing);
        QCOMPARE(read.value, std::optional<bool>(on));
    }

    // What a value that is not in its form, or missing, reads as.
    void readings_data() {
        // Fallbacks differ per setting: a missing Catch Up reads false, a missing StartStopState
        // reads as no value, and a missing Option3 reads true.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored"); // "<none>": nothing stored
        QTest::addColumn<QString>("value");  // the typed value as text; "<none>": none
        const QString none = "<none>";
        QTest::newRow("on/off missing: off") << "Catch Up" << none << "false";
        // On/Off matching is case-sensitive, so "on" gives no value, while True/False accepts any
        // case, numbers and surrounding spaces.
        QTest::newRow("on/off in another case is neither") << "Only Changed"
                                                           << "on" << none;
        QTest::newRow("auto copy missing is neither") << "StartStopState" << none << none;
        QTest::newRow("auto copy sideways") << "StartStopState"
                                            << "sideways" << none;
        QTest::newRow("true in any case") << "Option2"
                                          << "tRUE"
                                          << "true";
        QTest::newRow("a non-zero number is true") << "Option1"
                                                   << "-1"
                                                   << "true";
        QTest::newRow("zero is false") << "Option3"
                                       << " 0 "
                                       << "false";
        QTest::newRow("yes is no truth value") << "Option1"
                                               << "yes" << none;
        QTest::newRow("empty is no truth value") << "Option1"
                                                 << "" << none;
        QTest::newRow("copy every missing: true") << "Option3" << none << "true";
        // Day names read as numbers with Friday as 5; a missing day falls back to 1.
        QTest::newRow("a day") << "Weekly"
                               << "Friday"
                               << "5";
        QTest::newRow("no day") << "Weekly"
                                << "Funday" << none;
        QTest::newRow("day missing: Monday") << "Weekly" << none << "1";
        // Both 12-hour and 24-hour texts are accepted and compared as "HH:mm:ss".
        QTest::newRow("a 12-hour time") << "Weekly Time"
                                        << "3:27:00 PM"
                                        << "15:27:00";
        QTest::newRow("a 24-hour time") << "Weekly Time"
                                        << "15:27"
                                        << "15:27:00";
        QTest::newRow("teatime") << "Weekly Time"
                                 << "teatime" << none;
        QTest::newRow("time missing") << "Weekly Time" << none << none;
        QTest::newRow("a number") << "Text2"
                                  << "1.5"
                                  << "1.5";
        QTest::newRow("no number") << "Text3"
                                   << "soon" << none;
        QTest::newRow("seconds missing: 5") << "Text3" << none << "5";
    }
    void readings() {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(QString, value);
        const store::Setting& setting = settingNamed(key);
        platform::FakeSettings settings;
        // Only rows with a real stored text insert the key, so missing rows exercise the readers'
        // fallbacks.
        if (stored != "<none>")
            settings.values[key] = stored;
        // Each reader returns an optional of a different type, so if constexpr picks the
        // formatting per type: bools as "true"/"false", times as "HH:mm:ss", numbers through
        // QString::number.
        auto text = [](const auto& v) -> QString {
            if (!v)
                return "<none>";
            using T = std::decay_t<decltype(*v)>;
            if constexpr (std::is_same_v<T, bool>)
                return *v ? "true" : "false";
            else if constexpr (std::is_same_v<T, QTime>)
                return v->toString("HH:mm:ss");
            else
                return QString::number(*v);
        };
        QString read;
        // The setting's form decides which typed reader applies; a setting in any other form fails
        // the row.
        switch (setting.form) {
        case store::Form::OnOff:
        case store::Form::TrueFalse:
            read = text(store::readFlag(settings, setting).value);
            break;
        case store::Form::DayName:
            read = text(store::readDay(settings, setting).value);
            break;
        case store::Form::TimeOfDay:
            read = text(store::readTime(settings, setting).value);
            break;
        case store::Form::Number:
            read = text(store::readNumber(settings, setting).value);
            break;
        default:
            QFAIL("not a typed setting");
        }
        QCOMPARE(read, value);
        // missing depends only on whether the key was stored, not on whether its text parsed;
        // "Funday" is not missing though it gives no day.
        QCOMPARE(store::readText(settings, setting).missing, stored == "<none>");
    }

    // An old file reads as it always did, and the window writing its schedule back leaves every
    // text as it was.
    void anOldFileReadsTheSameAndWritesBackUnchanged() {
#ifdef Q_OS_WIN
        QSKIP("reads a settings file an older version wrote; on Windows the store is the registry");
#else
        // Clears the directory first so no file left by an earlier run or test changes what the
        // store opens.
        QDir(config_.path("Quillmere")).removeRecursively();
        config_.write("Quillmere/Replicanto.conf", kOldFile);
        store::SettingsStore stored;
        // An empty openProblem means the store accepted the file as it stands.
        QVERIFY(stored.openProblem().isEmpty());
        ScheduleSettings schedule(stored);
        schedule.load();
        // Option2=True in the old file selects Daily.
        QCOMPARE(schedule.kind(), Kind::Daily);
        QCOMPARE(schedule.time(), QTime(10, 0));
        QCOMPARE(schedule.weekday(), 5);
        // Text2 holds the minutes, and its text is kept exactly as stored rather than reformatted.
        QCOMPARE(schedule.periodText(Unit::Minutes), "1.5");
        QVERIFY(schedule.autoCopyOn() && schedule.catchUp());
        const core::Schedule s = schedule.schedule();
        QVERIFY(s.statesMoments());
        QCOMPARE(s.calendar.weekday, 0); // Daily
        // Text1=0 hours, Text2=1.5 minutes and Text3=5 seconds give 0 + 90 + 5 = 95 seconds.
        QCOMPARE(s.periodSeconds, 95.0); // 1.5 minutes and 5 seconds
        QVERIFY(store::readFlag(stored, store::key::kOnlyChanged).value.value_or(false));
        QVERIFY(store::readFlag(stored, store::key::kWindowsStartup).value.value_or(false));
        QCOMPARE(store::readText(stored, store::key::kExtension).text, "txt");

        // Any AppError raised while storing becomes a test failure carrying its description.
        core::Trap trap([](const core::AppError& e) { QFAIL(qPrintable(e.description)); }, "Form1",
                        "Form_Load");
        schedule.storeKind(trap, 14, 0);
        // Each setter gets back the value just read, so any change in the file would come from how
        // a value is written, not from a new value.
        schedule.setTime(schedule.time());
        schedule.setWeekday(schedule.weekday());
        for (const Unit unit : ScheduleSettings::kUnits)
            schedule.setPeriodText(unit, schedule.periodText(unit));
        schedule.setAutoCopy(schedule.autoCopyOn());
        schedule.setCatchUp(schedule.catchUp());
        // Parsed values are compared rather than bytes, so the order and escaping the writer
        // chooses do not matter, only the values.
        QCOMPARE(store::readSettingsText(testing::TempDir::read(stored.fileName())).values,
                 store::readSettingsText(kOldFile).values);
#endif
    }

    // A value in no form it can have leaves the schedule as the window opens; a day or time not
    // stored is not made up.
    void badValuesLeaveTheDefaults() {
        platform::FakeSettings settings;
        // Every stored value here is outside its form: "on" is not On/Off text, "True" is not
        // On/Off either, and the rest do not parse.
        settings.values = {{"Option1", "maybe"},     {"Option3", "yes"},
                           {"Weekly", "Funday"},     {"Weekly Time", "teatime"},
                           {"StartStopState", "on"}, {"Catch Up", "True"},
                           {"Text3", "soon"}};
        // as_const picks the read-only constructor, so loading cannot write anything back.
        ScheduleSettings schedule(std::as_const(settings));
        QStringList problems;
        // Each invalid choice is reported through the callback; Option2 is absent, so only Option1
        // and Option3 are reported, and no kind is returned.
        QCOMPARE(schedule.storedKind([&](const QString& p) { problems << p; }), std::nullopt);
        QCOMPARE(problems, (QStringList{"The stored choice Option1 is not a truth value: maybe",
                                        "The stored choice Option3 is not a truth value: yes"}));
        schedule.load();
        // With no valid choice stored, the kind falls back to Interval.
        QCOMPARE(schedule.kind(), Kind::Interval);
        // The stored time does not parse, so no time is made up.
        QVERIFY(!schedule.timeKnown());
        QVERIFY(!schedule.autoCopyOn() && !schedule.catchUp());
        // Text1 is absent, so the hours period shows its default "0".
        QCOMPARE(schedule.periodText(Unit::Hours), "0");
        // "soon" is not a number, so the seconds give no number even though the default text for
        // seconds is "5".
        QCOMPARE(schedule.periodNumber(Unit::Seconds), std::nullopt);
        QCOMPARE(ScheduleSettings::defaultPeriodText(Unit::Seconds), "5");
        QVERIFY(!schedule.schedule().statesMoments());
        // No usable period remains, so the schedule's period works out to 0 seconds and states no
        // moments.
        QCOMPARE(schedule.schedule().periodSeconds, 0.0);
    }

    // Each change stands and is stored as the old texts; a store that cannot be written is
    // told, and the change stands all the same.
    void changesAreStoredAsTheyAlwaysWere_data() {
        // Each kind sets exactly one of Option1, Option2 and Option3 to "True", in that order for
        // Weekly, Daily and Interval.
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QStringList>("choices");
        QTest::newRow("Weekly") << Kind::Weekly << QStringList{"True", "False", "False"};
        QTest::newRow("Daily") << Kind::Daily << QStringList{"False", "True", "False"};
        QTest::newRow("Copy every") << Kind::Interval << QStringList{"False", "False", "True"};
    }
    void changesAreStoredAsTheyAlwaysWere() {
        QFETCH(Kind, kind);
        QFETCH(QStringList, choices);
        platform::FakeSettings settings;
        ScheduleSettings schedule(settings);
        // Collects the fields reported by changed, in the order the signals arrive.
        QList<ScheduleSettings::Field> told;
        connect(&schedule, &ScheduleSettings::changed,
                [&](ScheduleSettings::Field field) { told << field; });
        int reports = 0;
        // The trap only counts reports, so write failures are tallied instead of failing the test.
        core::Trap trap([&](const core::AppError&) { ++reports; }, "Form1", "Option1_Click");
        schedule.setKind(kind, trap, 4);
        schedule.setWeekday(5);
        schedule.setTime(QTime(9, 30));
        // A period text that is not a number is still stored as given.
        schedule.setPeriodText(Unit::Seconds, "12x");
        schedule.setAutoCopy(true);
        schedule.setCatchUp(false);
        QCOMPARE(reports, 0);
        // Every setter writes its setting in the old text form, such as "9:30:00 AM" for the time
        // and "On"/"Off" for the flags.
        QCOMPARE(settings.values, (QMap<QString, QString>{{"Option1", choices[0]},
                                                          {"Option2", choices[1]},
                                                          {"Option3", choices[2]},
                                                          {"Weekly", "Friday"},
                                                          {"Weekly Time", "9:30:00 AM"},
                                                          {"Text3", "12x"},
                                                          {"StartStopState", "On"},
                                                          {"Catch Up", "Off"}}));
        using F = ScheduleSettings::Field;
        // Each setter emits changed exactly once, in call order.
        QCOMPARE(told,
                 (QList<F>{F::Kind, F::Weekday, F::Time, F::Period, F::AutoCopy, F::CatchUp}));

        // From here on every write to the fake store fails.
        testing::refuseWrites(settings);
        schedule.setKind(Kind::Daily, trap, 4);
        // setKind writes all three choice keys, and each failed write is reported through the
        // trap.
        QCOMPARE(reports, 3); // one for each choice
        // setAutoCopy is given no trap, so its failed write comes out as an AppException.
        QVERIFY_THROWS_EXCEPTION(core::AppException, schedule.setAutoCopy(false));
        // The in-memory values take the change even though storing it failed, while the stored
        // text stays "On".
        QCOMPARE(schedule.kind(), Kind::Daily);
        QVERIFY(!schedule.autoCopyOn());
        QCOMPARE(settings.values.value("StartStopState"), "On");
    }

    // Opened on a store it may only read, the schedule keeps its changes to itself.
    void readingOnlyWritesNothing() {
        platform::FakeSettings settings;
        testing::refuseWrites(settings);
        // The const store selects the read-only constructor, so changes below stay in memory.
        ScheduleSettings schedule(std::as_const(settings));
        schedule.setAutoCopy(true);
        schedule.setTime(QTime(8, 0));
        QVERIFY(schedule.autoCopyOn() && schedule.timeKnown());
        // No write was even tried, since refuseWrites would have counted any attempt.
        QCOMPARE(settings.failedWrites, 0);
    }
};

// Runs the slots in declaration order under a QCoreApplication, which the signal connection above
// relies on.
QTEST_GUILESS_MAIN(TestSettingsTable)
#include "tst_settings_table.moc"
