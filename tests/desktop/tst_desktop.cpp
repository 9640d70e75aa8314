/*
 * Tests the start-up options of the main window, the wait for a notification area and the
 * autostart entries the desktop reads. `Options` wires a `StartupOptions` to fake settings and
 * prompts, and to either an in-memory `FakeAutostart` or a real `XdgAutostart`. The real one
 * writes under the temporary config folder that `initTestCase` makes `XDG_CONFIG_HOME` before any
 * other test runs. Every test shares that one folder, so tests that leave an entry or a file in it
 * remove it again.
 */
#include "desktop/report_steps.h"
#include "desktop/startup_options.h"
#include "desktop/tray_arrival.h"
#include "platform/autostart.h"
#include "platform/fake_prompts.h"
#include "platform/fake_settings.h"
#include "platform/fake_tray_backend.h"
#include "tests/support/failing_store.h"
#include "tests/support/temp_dir.h"

#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QVBoxLayout>

using testing::TempDir;

namespace {

// Registrations held in memory: each call does what `outcomes` says in turn (done while it is
// empty).
struct FakeAutostart final : platform::Autostart {
    // What `isEnabled` reports; only a call to `apply` that is not refused changes it.
    bool registered = false;
    // Consumed front first, one entry per `enable` or `disable`: `{true, false}` lets the first
    // call through, refuses the second, and lets every later call through.
    QList<bool> outcomes;
    bool enable(const QString&, QString* error) override { return apply(true, error); }
    bool disable(const QString&, QString* error) override { return apply(false, error); }
    bool isEnabled(const QString&) const override { return registered; }
    bool apply(bool on, QString* error) {
        // `takeFirst` drops the entry even when it is true, so each entry belongs to exactly one
        // call by position.
        if (!outcomes.isEmpty() && !outcomes.takeFirst()) {
            *error = "refused";
            return false;
        }
        registered = on;
        return true;
    }
};

// The start-up options of a window, registering under a temporary config folder (or with
// the given registrations).
struct Options {
    // Parent of the options' widgets; `options` is declared last, so it is destroyed before the
    // window that holds its widgets.
    QWidget window;
    platform::FakeSettings settings;
    platform::FakePrompts prompts;
    // Used only when no registrations are passed in; it writes real entries under
    // `XDG_CONFIG_HOME`.
    platform::XdgAutostart autostart;
    // Every error the options report, in order; tests check its procedure and line.
    QList<core::AppError> errors;
    // Read through a lambda at each click, so setting it after construction still takes effect.
    bool loading = false;
    QString program;
    std::unique_ptr<desktop::StartupOptions> options;

    explicit Options(const QString& programPath, platform::Autostart* registrations = nullptr)
        : program(programPath) {
        // The lambdas capture `this`, so they read this object's `loading` and append to its
        // `errors`; the fixed name is what the tests find in `Name=` lines and in the prompts.
        options = std::make_unique<desktop::StartupOptions>(
            &window, desktop::StartupOptions::Wiring{
                         settings, registrations ? *registrations : autostart, prompts, program,
                         [this] { return loading; }, [] { return QString("Replicanto"); },
                         [this](const core::AppError& e) {
                             errors << e;
                         }});
    }
    // For a program at "My Programs/replicanto" this is "autostart/replicanto.desktop" under the
    // config folder, as `tickingRegistersAndUntickingRemoves` checks.
    QString entry() const { return platform::XdgAutostart::entryPath(program); }
};

} // namespace

class TestDesktop : public QObject {
    Q_OBJECT

    TempDir config_;

private Q_SLOTS:
    // Set before every other test, so every `XdgAutostart` here writes inside `config_` and never
    // in the user's own config.
    void initTestCase() { qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit()); }

    // A wait for the notification area ends when it comes, whether it is announced or only
    // found there, or gives up after its patience; never both.
    void trayArrivalWaitsThenGivesUp() {
        struct Case {
            bool announced;
            bool comes;
        };
        // Three cases: the area is announced by a signal, it appears silently and must be found by
        // looking, or it never comes and the 800 ms patience runs out.
        for (const Case c : {Case{true, true}, Case{false, true}, Case{false, false}}) {
            platform::FakeTrayBackend backend;
            backend.available = false;
            desktop::TrayArrival arrival(backend);
            int arrived = 0;
            int gaveUp = 0;
            arrival.wait([&] { ++arrived; }, [&] { ++gaveUp; }, std::chrono::milliseconds(800));
            // After 100 ms, well under the patience, neither callback may have fired while the
            // area is still missing.
            QTest::qWait(100);
            QCOMPARE(arrived + gaveUp, 0);
            if (c.comes) {
                backend.available = true;
                if (c.announced)
                    Q_EMIT backend.availabilityChanged(true);
            }
            // The 10 s bound is far above the 800 ms patience, so the give-up case ends here too;
            // the exact counts below prove that only one callback ran.
            QTRY_VERIFY_WITH_TIMEOUT(!arrival.isWaiting(), 10000);
            QCOMPARE(arrived, c.comes ? 1 : 0);
            QCOMPARE(gaveUp, c.comes ? 0 : 1);
            QVERIFY(!arrival.isWaiting());
        }
    }

    // Each of `"`, `$`, `` ` `` and `\` gets a backslash, and that backslash is itself doubled;
    // `%` becomes `%%`. Example: `"` becomes `\\"`, and a single `\` becomes four backslashes.
    void execIsQuoted_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain") << "/opt/replicanto/replicanto"
                               << "\"/opt/replicanto/replicanto\"";
        QTest::newRow("spaces") << "/opt/My Apps/replicanto"
                                << "\"/opt/My Apps/replicanto\"";
        QTest::newRow("specials") << "/a\"b$c`d\\e%f"
                                  << "\"/a\\\\\"b\\\\$c\\\\`d\\\\\\\\e%%f\"";
    }
    void execIsQuoted() {
        QFETCH(QString, path);
        QFETCH(QString, exec);
        QCOMPARE(platform::XdgAutostart::execValue(path), exec);
    }

    void tickingRegistersAndUntickingRemoves() {
        Options o(config_.path("My Programs/replicanto"));
        // Ticked first so that the untick below can show that it gets cleared as well as hidden.
        o.options->startInTrayCheck->setChecked(true);
        QTest::mouseClick(o.options->loadAtLoginCheck, Qt::LeftButton);
        QVERIFY(QFile::exists(o.entry()));
        QCOMPARE(o.entry(), config_.path("autostart/replicanto.desktop"));
        const QByteArray entry = TempDir::read(o.entry());
        QVERIFY(entry.contains("Name=Replicanto\n"));
        QVERIFY(entry.contains("\nIcon=example.quillmere.Replicanto\n"));
        QVERIFY(
            entry.contains("Exec=\"" + config_.path("My Programs/replicanto").toUtf8() + "\"\n"));
        // Registering also stores "Windows Startup" as "On"; unticking later stores "Off" for both
        // keys.
        QCOMPARE(o.settings.values["Windows Startup"], "On");

        QTest::mouseClick(o.options->loadAtLoginCheck, Qt::LeftButton);
        QVERIFY(!QFile::exists(o.entry()));
        QVERIFY(!o.options->startInTrayCheck->isChecked());
        QVERIFY(o.options->startInTrayCheck->isHidden());
        QCOMPARE(o.settings.values["Minimized"], "Off");
        QCOMPARE(o.settings.values["Windows Startup"], "Off");
    }

    // Ticking and unticking "Load this software at login" shows and hides "Start in system
    // tray"; nothing else in the window moves, so a second click lands where the first did.
    void startInTrayKeepsItsPlaceWhenHidden() {
        Options o(config_.path("in a column/replicanto"));
        // A column as the window has it: buttons above and below the frame, no stretch.
        auto* column = new QVBoxLayout(&o.window);
        column->addWidget(new QPushButton("above"));
        column->addWidget(o.options->frame);
        auto* below = new QPushButton("below");
        column->addWidget(below);
        o.window.resize(300, 260);
        o.window.show();
        // Posted layout requests are flushed first, so the geometries reflect the last show or
        // hide. The check box is mapped into window coordinates because its own geometry is
        // relative to the frame.
        const auto places = [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            return QList<QRect>{QRect(o.options->loadAtLoginCheck->mapTo(&o.window, QPoint()),
                                      o.options->loadAtLoginCheck->size()),
                                below->geometry(), o.options->frame->geometry()};
        };
        const QList<QRect> shown = places();
        QTest::mouseClick(o.options->loadAtLoginCheck, Qt::LeftButton); // ticked: still shown
        QTest::mouseClick(o.options->loadAtLoginCheck, Qt::LeftButton); // unticked: hidden
        QVERIFY(o.options->startInTrayCheck->isHidden());
        // Equal rectangles mean that hiding "Start in system tray" moved neither the check box,
        // the frame nor the button below.
        QCOMPARE(places(), shown);
        QTest::mouseClick(o.options->loadAtLoginCheck, Qt::LeftButton);
        QVERIFY(o.options->startInTrayCheck->isVisible());
        QCOMPARE(places(), shown);
        // The last untick leaves no entry in the shared config folder for later tests.
        QTest::mouseClick(o.options->loadAtLoginCheck, Qt::LeftButton);
        QVERIFY(!QFile::exists(o.entry()));
    }

    void nothingHappensWhileLoading() {
        Options o(config_.path("p/replicanto"));
        // While loading, a click must neither register nor store, so state being restored is not
        // written back.
        o.loading = true;
        QTest::mouseClick(o.options->loadAtLoginCheck, Qt::LeftButton);
        QVERIFY(!QFile::exists(o.entry()));
        QVERIFY(o.settings.values.isEmpty());
    }

    void aFailedRegistrationIsSaidAndUndone() {
        Options o(config_.path("p/replicanto"));
        QDir(config_.path("autostart")).removeRecursively();
        // A file where the folder should be makes creating the entry fail.
        config_.write("autostart", "a file where the folder should be");
        QTest::mouseClick(o.options->loadAtLoginCheck, Qt::LeftButton);
        // The box is set back unticked, nothing is stored, and exactly one prompt explains why.
        QVERIFY(!o.options->loadAtLoginCheck->isChecked());
        QVERIFY(o.settings.values.isEmpty());
        QCOMPARE(o.prompts.messages().size(), 1);
        QVERIFY(o.prompts.messages()[0].startsWith(
            "Replicanto could not be set to start with the desktop session"));
        // Removed so that later tests can create the autostart folder again.
        QFile::remove(config_.path("autostart"));
    }

    // The entry is one the desktop reads as we mean it, with our icon, whatever the path holds.
    void anEntryTheDesktopAccepts_data() {
        QTest::addColumn<QString>("program");
        QTest::newRow("plain") << "usr/bin/replicanto";
        QTest::newRow("spaces, quotes, dollar") << "My \"Programs\" $HOME/replicanto";
        QTest::newRow("percent, backslash, backquote") << "100% back\\slash `x`/replicanto";
    }
    void anEntryTheDesktopAccepts() {
        QFETCH(QString, program);
        const QString path = config_.path(program);
        platform::XdgAutostart autostart;
        QString error;
        QVERIFY2(autostart.enable(path, &error), qPrintable(error));
        const QString entry = platform::XdgAutostart::entryPath(path);
        const QByteArray text = TempDir::read(entry);
        // Exactly one `Icon=` line, whatever the path holds.
        QCOMPARE(text.count("\nIcon="), 1);
        QVERIFY(text.contains("\nIcon=example.quillmere.Replicanto\n"));
        const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
        // Without the validator only the checks above run.
        if (validator.isEmpty())
            QSKIP("desktop-file-validate is not installed (Debian package desktop-file-utils)");
        QProcess validate;
        validate.setProcessChannelMode(QProcess::MergedChannels);
        validate.start(validator, {entry});
        QVERIFY(validate.waitForFinished());
        const QByteArray said = validate.readAll();
        // Passes only on a normal exit with code 0 and no output at all; whatever the tool said is
        // shown on failure.
        QVERIFY2(validate.exitStatus() == QProcess::NormalExit && validate.exitCode() == 0 &&
                     said.isEmpty(),
                 said.constData());
        // Leaves the shared folder without this entry for the next row.
        QVERIFY(autostart.disable(path, &error));
    }

    // The program path goes into a line of a text file that the desktop runs: what cannot
    // stand in that line as it is refuses the box, whatever else the entry would say.
    void pathsAnEntryCannotCarry_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<bool>("registered");
        // Written as is, a line feed would start a second `Exec=` line in the entry.
        QTest::newRow("line feed") << "p\nExec=/tmp/evil/replicanto" << false;
        QTest::newRow("carriage return") << "p\rx/replicanto" << false;
        QTest::newRow("tab") << "p\tx/replicanto" << false;
        QTest::newRow("delete") << "p\x7fx/replicanto" << false;
        QTest::newRow("C1 control") << QString("p") + QChar(0x85) + "x/replicanto" << false;
        QTest::newRow("not UTF-8") << QFile::decodeName("caf\xe9/replicanto") << false;
        QTest::newRow("lone surrogate") << QString("p") + QChar(0xd800) + "/replicanto" << false;
        QTest::newRow("accents and spaces")
            << QString::fromUtf8("Caf\xc3\xa9 Apps/replicanto") << true;
    }
    void pathsAnEntryCannotCarry() {
        QFETCH(QString, program);
        QFETCH(bool, registered);
        Options o(config_.path(program));
        QTest::mouseClick(o.options->loadAtLoginCheck, Qt::LeftButton);
        QCOMPARE(QFile::exists(o.entry()), registered);
        QCOMPARE(o.options->loadAtLoginCheck->isChecked(), registered);
        // `value` with no key gives an empty string, so refused rows must have stored nothing.
        QCOMPARE(o.settings.values.value("Windows Startup"), registered ? "On" : QString());
        if (registered) {
            const QByteArray entry = TempDir::read(o.entry());
            // One `Exec=` line only, holding the whole path inside quotes.
            QCOMPARE(entry.count("\nExec="), 1);
            QVERIFY(entry.contains("\nExec=\"" + config_.path(program).toUtf8() + "\"\n"));
            // Removed so the next row starts with no entry.
            QFile::remove(o.entry());
        } else {
            QCOMPARE(o.prompts.messages().size(), 1);
            QVERIFY(o.prompts.messages()[0].startsWith(
                "Replicanto could not be set to start with the desktop session:\n"));
        }
    }

    // With a store that cannot be written, the box and the registration go back to what the
    // store still says, so that the next start shows the box as things are.
    void startWithTheSessionThatCannotBeStored_data() {
        QTest::addColumn<bool>("wasOn");
        QTest::addColumn<bool>("undoRefused");
        QTest::addColumn<bool>("onAfter"); // box and registration alike
        QTest::addColumn<bool>("startInTrayShown");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("ticking") << false << false << false << false << QStringList{};
        QTest::newRow("unticking") << true << false << true << true << QStringList{};
        // Then the box shows what the desktop will do, and says it could not be undone.
        QTest::newRow("ticking, undoing refused")
            << false << true << true << true
            << QStringList{"Replicanto could not be kept from starting with the desktop "
                           "session:\nrefused"};
    }
    void startWithTheSessionThatCannotBeStored() {
        QFETCH(bool, wasOn);
        QFETCH(bool, undoRefused);
        QFETCH(bool, onAfter);
        QFETCH(bool, startInTrayShown);
        QFETCH(QStringList, messages);
        FakeAutostart registrations;
        Options o(config_.path("p/replicanto"), &registrations);
        o.window.show();
        // The first click ticks; `outcomes` is still empty, so the registration succeeds.
        QTest::mouseClick(o.options->loadAtLoginCheck, Qt::LeftButton);
        // When `wasOn`, "Start in system tray" is ticked and the box stays on; otherwise a second
        // click unticks the box and hides "Start in system tray".
        if (wasOn)
            QTest::mouseClick(o.options->startInTrayCheck, Qt::LeftButton);
        else
            QTest::mouseClick(o.options->loadAtLoginCheck,
                              Qt::LeftButton); // "Start in system tray" hides
        // Snapshot of the store before writes are refused; it must end unchanged.
        const QMap<QString, QString> stored = o.settings.values;
        testing::refuseWrites(o.settings);
        // The failing click makes two calls: the change itself succeeds, and the undo is refused
        // only when `undoRefused`. Example: ticking with the undo refused leaves the box and the
        // registration on, with one prompt.
        registrations.outcomes = {true, !undoRefused};
        QTest::mouseClick(o.options->loadAtLoginCheck, Qt::LeftButton);
        QCOMPARE(o.options->loadAtLoginCheck->isChecked(), onAfter);
        QCOMPARE(registrations.registered, onAfter);
        QCOMPARE(o.errors.size(), 1);
        // The store failure is reported once, under the name of the box's handler.
        QCOMPARE(o.errors[0].procedure, "Check2_Click");
        QCOMPARE(o.prompts.messages(), messages);
        QCOMPARE(o.options->startInTrayCheck->isVisible(), startInTrayShown);
        // "Start in system tray" keeps the tick it had before the failing click.
        QCOMPARE(o.options->startInTrayCheck->isChecked(), wasOn);
        QCOMPARE(o.settings.values, stored);
    }

    void startInTrayThatCannotBeStoredIsReported() {
        Options o(config_.path("p/replicanto"));
        testing::refuseWrites(o.settings);
        QTest::mouseClick(o.options->startInTrayCheck, Qt::LeftButton);
        // The tick stays even though storing it failed; only an error is reported.
        QVERIFY(o.options->startInTrayCheck->isChecked());
        QCOMPARE(o.errors.size(), 1);
        QCOMPARE(o.errors[0].procedure, "Check9_Click");
        QCOMPARE(o.errors[0].line, 1);
    }

    void startInTrayIsStored() {
        Options o(config_.path("p/replicanto"));
        QTest::mouseClick(o.options->startInTrayCheck, Qt::LeftButton);
        QCOMPARE(o.settings.values["Minimized"], "On");
        // A lowercase "on" for "Windows Startup", to show that matching is exact.
        o.settings.values = {{"Windows Startup", "on"}, {"Minimized", "On"}};
        o.loading = true; // restoring is start-up's
        core::Trap trap({}, "Form1", "Form_Load");
        o.options->restore(trap, 13);
        QVERIFY(!o.options->loadAtLoginCheck->isChecked()); // only "On" exactly ticks it
        QVERIFY(o.options->startInTrayCheck->isChecked());
        // Restoring only sets the boxes; it writes no autostart entry.
        QVERIFY(!QFile::exists(o.entry()));
    }

    void eachReportedStepHasANumberOfItsOwn() {
        // A shared number of 0 is taken to mean that no two reported steps share one.
        QCOMPARE(desktop::kStartInTraySteps.sharedNumber(), 0);
        QCOMPARE(desktop::kLoadAtLoginSteps.sharedNumber(), 0);
    }
};

// The tests create widgets, so the test main needs an application object for them.
QTEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
