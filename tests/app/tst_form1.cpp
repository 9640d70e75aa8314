/*
 * Tests the main window Form1 through FormFixture, which loads it against a settings store and
 * fake prompts, launcher, tray, random source, autostart and program folder. Each test builds a
 * new fixture, optionally seeds stored keys, calls load(), drives widgets found by object name,
 * and then checks what the fakes recorded, what a fresh SettingsStore reads back and which error
 * reports were given. Data-driven checks pair a `_data` slot that adds rows with a slot of the
 * same name that QFETCHes them. The helpers at the top read a caption as the user sees it and
 * build icon or cursor file bytes in memory for the pointer test.
 */
#include "app/copy_runs.h"
#include "app/keyboard_access.h"
#include "app/report_steps.h"
#include "app/termination.h"
#include "store/keys.h"
#include "tests/app/form_fixture.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QtEndian>

#include <csignal>
#include <optional>

using testing::FormFixture;

namespace {

// The caption as the user reads it; a button's mnemonic marker is no part of it.
QString captionOf(QWidget* w) {
    // The three casts cover distinct widget families, so the order of the checks does not change
    // the result.
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return app::withoutMnemonic(b->text());
    if (auto* g = qobject_cast<QGroupBox*>(w))
        return g->title();
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text();
    // Any other widget gets a placeholder that no expected caption matches, so the comparison
    // fails and shows it instead of crashing.
    return "<no caption>";
}

// Two file entries, each made of a path, the separator and the kind, and each ended by ';';
// closeSavesTheLists expects this exact text back after a save.
const QString kFiles = "/t/a.txt||MySeparator123||Is File;/t/b.txt||MySeparator123||Is File;";

// A 32 x 32 pointer: a coloured arrow-ish triangle on a transparent ground.
QImage pointerImage(QColor colour) {
    // ARGB32 is the format the cursor pixmaps are converted back to before they are compared with
    // this image.
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // Row y fills columns 0 through y, so row 0 has one pixel and row 31 has all 32: the
    // lower-left half of the square.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x <= y; ++x)
            image.setPixelColor(x, y, colour);
    return image;
}

// The bytes of an icon file holding `image`; with a hot spot, of a cursor file instead (type 2,
// the entry's two 16-bit fields that an icon uses for planes and bit depth hold the hot spot).
QByteArray iconFile(const QImage& image, std::optional<QPoint> hotSpot = std::nullopt) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The "ico" writer comes from Qt's image format plugins; if it cannot write, qFatal stops the
    // whole run rather than letting later comparisons fail for an unrelated reason.
    QImageWriter writer(&buffer, "ico");
    if (!writer.write(image))
        qFatal("cannot make an icon: %s", qPrintable(writer.errorString()));
    if (hotSpot) {
        // In the ICO layout, bytes 2–3 hold the type and the first 16-byte directory entry starts
        // at offset 6, so that entry's planes and bit-depth fields sit at offsets 10 and 12. A hot
        // spot of (3, 5) writes 3 at offset 10 and 5 at offset 12.
        qToLittleEndian<quint16>(2, bytes.data() + 2);
        qToLittleEndian<quint16>(quint16(hotSpot->x()), bytes.data() + 10);
        qToLittleEndian<quint16>(quint16(hotSpot->y()), bytes.data() + 12);
    }
    return bytes;
}

} // namespace

class TestForm1 : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before any test slot, so every fixture below starts from the same isolated
    // environment.
    void initTestCase() { testing::isolatedEnvironment(); }

    void controlsCarryTheirNamesAndCaptions_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        const QList<std::pair<const char*, const char*>> controls{
            {"PushButton1", "Add File(s)"},
            {"PushButton4", "Add All Files In Folder"},
            {"PushButton8", "Load List Of Files"},
            {"PushButton6", "Clear List"},
            {"PushButton15", "Add Folder(s)"},
            {"PushButton21", "Add All Subfolders In Folder"},
            {"PushButton3", "Add Folder(s)"},
            {"PushButton5", "Add All Subfolders In Folder"},
            {"PushButton10", "Load List Of Files"},
            {"PushButton7", "Clear List"},
            {"PushButton18", "<-?"},
            {"PushButton19", "?"},
            {"Frame4", "Summary"},
            {"Frame3", "Copy Schedule"},
            {"Option1", " Weekly:"},
            {"Option2", "Daily:"},
            {"Option3", "Copy every:"},
            {"Label1", "hour/s"},
            {"Label2", "minute/s"},
            {"Label3", "second/s"},
            {"PushButton13", "Turn On Auto Copy"},
            {"PushButton12", "Copy Files Now (Test)"},
            {"PushButton2", "View History Log"},
            {"PushButton9", "Copy History To Clipboard"},
            {"PushButton17", "Clear History Log"},
            {"Frame1", "Startup Options"},
            {"Check2", "Load this software at login"},
            {"Check9", "Start in system tray"},
            {"PushButton14", "Load Sample/Example Files"},
            {"PushButton11", "Help"},
            {"PushButton16", "Help"},
        };
        // The object name serves as the row tag, so a failure says which control it was.
        for (const auto& [name, caption] : controls)
            QTest::newRow(name) << name << caption;
    }
    void controlsCarryTheirNamesAndCaptions() {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        FormFixture f;
        f.load();
        QWidget* w = f.child(name);
        // A missing control fails here, naming it, before captionOf would be handed a null
        // pointer.
        QVERIFY2(w, qPrintable(name));
        QCOMPARE(captionOf(w), caption);
    }

    void firstStartWithAnEmptyStore() {
        FormFixture f;
        app::Form1& form = f.load();
        QCOMPARE(form.windowTitle(), "Replicanto");
        // After load() returns, FormLoading must be off again, because handlers check it to tell
        // start-up from user actions.
        QVERIFY(!form.FormLoading());
        QVERIFY(f.prompts.asked.isEmpty());
        QCOMPARE(form.lists().files().rowCount(), 0);
        QCOMPARE(form.lists().plan().size(), 0);
        // With nothing stored, the history log goes into the folder named by the TEMP environment
        // variable.
        QCOMPARE(form.HistoryLogPath(),
                 QDir(qEnvironmentVariable("TEMP")).filePath("Replicanto.txt"));
        QCOMPARE(f.child<QProgressBar>("ProgressBar1")->format(), "Progress Bar");
        for (const char* pane : {"ListView1", "ListView5", "ListView2", "Text4"})
            QVERIFY2(f.child(pane), pane);
        QVERIFY(!f.child("ListView1")->toolTip().isEmpty());
        // The defaults it started from are stored, all in one write at the end of start-up.
        store::SettingsStore stored;
        // A new SettingsStore reads what start-up wrote, so these values prove that the defaults
        // reached the store and were not only shown.
        QCOMPARE(stored.ReadSetting("Text3"), "5");
        QCOMPARE(stored.ReadSetting("Weekly"), "Monday");
        QCOMPARE(stored.ReadSetting("Minimized"), "Off");
    }

    // "<-?" points at "Load List Of Files" from right beside it; "?" sits at the end of the
    // Source Folder(s) buttons, under that pane.
    void helpButtonsSitBesideWhatTheyExplain_data() {
        QTest::addColumn<QString>("help");
        QTest::addColumn<QString>("explained");
        QTest::addColumn<QString>("pane");
        // Each row names the help button, the button it explains and the pane whose width it must
        // stay within.
        QTest::newRow("<-?") << "PushButton18"
                             << "PushButton8"
                             << "ListView1";
        QTest::newRow("?") << "PushButton19"
                           << "PushButton21"
                           << "ListView5";
    }
    void helpButtonsSitBesideWhatTheyExplain() {
        QFETCH(QString, help);
        QFETCH(QString, explained);
        QFETCH(QString, pane);
        FormFixture f;
        app::Form1& form = f.load();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto rect = [&](const QString& name) {
            QWidget* w = f.child(name);
            return QRect(w->mapTo(&form, QPoint(0, 0)), w->size());
        };
        // Each rectangle is mapped into form coordinates, so widgets in different layouts can be
        // compared.
        const QRect h = rect(help), e = rect(explained), p = rect(pane);
        // The help button's centre must fall strictly within the explained button's vertical span.
        QVERIFY2(h.center().y() > e.top() && h.center().y() < e.bottom(), "not on its row");
        // It must start right of the explained button, with a gap of no more than 12 pixels.
        QVERIFY2(h.left() > e.right() && h.left() - e.right() <= 12, "not right beside it");
        QVERIFY2(h.left() >= p.left() && h.right() <= p.right(), "not under its pane");
        QVERIFY(h.width() < e.width());
    }

    // At the window's smallest size the panes still show several entries each.
    void panesShowSeveralEntriesAtTheSmallestSize() {
        FormFixture f;
        app::Form1& form = f.load();
        QList<core::PaneEntry> many;
        // Thirty entries in every source and destination list leave each pane with more rows than
        // it can show.
        for (int i = 0; i < 30; ++i)
            many.append({QString("/t/%1").arg(i), "Is File"});
        form.lists().files().append(many);
        form.lists().folders().append(many);
        form.lists().destinations().append(many);
        form.lists().rebuildPlan();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Asking for 1×1 lets the layout hold the window at its minimum size, so the waiting
        // comparison below checks that limit.
        form.resize(1, 1); // held at the minimum the layout allows
        // QTRY is used because the window system may apply the resize later.
        QTRY_COMPARE(form.size(), form.minimumSize());
        for (auto [name, rows] :
             {std::pair{"ListView1", 5}, {"ListView5", 5}, {"ListView2", 5}, {"Text4", 3}}) {
            auto* view = f.child<QAbstractItemView>(name);
            // Visible rows are the viewport height integer-divided by the first row's height; a
            // 100-pixel viewport with 18-pixel rows gives 5.
            const int shown = view->viewport()->height() / view->sizeHintForRow(0);
            QVERIFY2(shown >= rows, qPrintable(QString("%1 shows %2 rows").arg(name).arg(shown)));
        }
    }

    void restoresTheListsAndBuildsThePlan() {
        // Stored keys are spelled "Listview", not like the widget names, and destination entries
        // carry no separator or kind.
        FormFixture f({{"Listview1", kFiles},
                       {"Listview5", "/d/p/||MySeparator123||Is Folder;"},
                       {"Listview2", "/b1/;/b2/;"}});
        app::Form1& form = f.load();
        QCOMPARE(form.lists().files().rowCount(), 2);
        QCOMPARE(form.lists().folders().rowCount(), 1);
        // Two files plus one folder, each going to two destinations, give 3 × 2 = 6 plan lines;
        // index 5 is the folder paired with the second destination.
        QCOMPARE(form.lists().plan().size(), 6);
        QCOMPARE(form.lists().plan().text(5), "/d/p/ will be copied to /b2/");
        QVERIFY(f.prompts.asked.isEmpty());
    }

    void onlyDestinationsGiveNoPlan() {
        FormFixture f({{"Listview2", "/b1/;"}});
        // A destination with no sources yields no plan lines.
        QCOMPARE(f.load().lists().plan().size(), 0);
    }

    void aStoredEntryWithoutKindIsKeptAndReportedOnce() {
        // The first entry lacks the separator and kind; it is kept with an empty kind, and exactly
        // one error report names Form_Load.
        FormFixture f({{"Listview1", "/t/a.txt;/t/b.txt||MySeparator123||Is File;"}});
        app::Form1& form = f.load();
        QCOMPARE(form.lists().files().rowCount(), 2);
        QCOMPARE(form.lists().files().pane().entries[0], (core::PaneEntry{"/t/a.txt", ""}));
        QCOMPARE(f.errorReports().size(), 1);
        QVERIFY(f.errorReports()[0].contains("Form1.Form_Load at line"));
        // The bad entry does not leave the window stuck in its loading state.
        QVERIFY(!form.FormLoading());
    }

    void closeSavesTheLists() {
        FormFixture f({{"Listview1", kFiles}});
        app::Form1& form = f.load();
        form.lists().destinations().append({{"/b/", ""}});
        form.lists().folders().append({{"/d/p/", "Is Folder"}});
        form.close();
        store::SettingsStore store;
        QCOMPARE(store.ReadSetting("Listview1"), kFiles);
        QCOMPARE(store.ReadSetting("Listview5"), "/d/p/||MySeparator123||Is Folder;");
        QCOMPARE(store.ReadSetting("Listview2"), "/b/;");
        // Listview3 is saved with the same text as the destinations in Listview2.
        QCOMPARE(store.ReadSetting("Listview3"), "/b/;");
    }

    void terminationSignalClosesAndSaves() {
#ifdef Q_OS_WIN
        QSKIP("a logout reaches a Windows program as WM_ENDSESSION, not as SIGTERM");
#else
        // A logout while the window waits in the tray still saves the lists.
        FormFixture f;
        app::Form1& form = f.load();
        form.show();
        form.hideToTray();
        QVERIFY(!form.isVisible());
        form.lists().destinations().append({{"/b/", ""}});
        // The handler is installed on the form, and then the signal is raised in this very
        // process.
        app::closeOnTerminationSignals(&form);
        ::raise(SIGTERM);
        // QTRY_COMPARE processes events while it waits, which gives the close that the signal
        // triggers a chance to run and save.
        QTRY_COMPARE(store::SettingsStore().ReadSetting("Listview2"), "/b/;");
        // Closing also removes the tray icon.
        QVERIFY(!f.tray.shown);
#endif
    }

    void homePageOnceInAHundredStarts() {
        for (int draw : {7, 8}) {
            FormFixture f;
            // The fake random source returns this value; a draw of 7 opens the home page and a
            // draw of 8 does not.
            f.random.value = draw;
            f.load();
            QCOMPARE(f.launcher.opened.size(), draw == 7 ? 1 : 0);
            // One number of a hundred, drawn once.
            QCOMPARE(f.random.ranges, (QList<std::pair<int, int>>{{1, 100}}));
        }
    }

    void helpButtons() {
        FormFixture f;
        f.load();
        f.child<QPushButton>("PushButton11")->click();
        // With launcher.succeed still true, the first help button hands the help page URL to the
        // launcher.
        QCOMPARE(f.launcher.opened.value(0).host(), "quillmere.example");
        f.child<QPushButton>("PushButton16")->click();
        QCOMPARE(f.prompts.messages(), QStringList{"Questions? Please contact Team Quillmere at "
                                                   "https://quillmere.example/contact"});
        QCOMPARE(f.prompts.asked.last().title, "Replicanto");
        // From here on, the launcher's open fails, and that must give a message to the user, not
        // an error report.
        f.launcher.succeed = false;
        f.child<QPushButton>("PushButton11")->click();
        QCOMPARE(f.errorReports(), QStringList{});
        QVERIFY2(f.prompts.messages().last().startsWith(
                     "No program is set to open web pages. The help page is at http"),
                 qPrintable(f.prompts.messages().last()));
    }

    void optionalFilesBesideTheProgram() {
        FormFixture f;
        // A style sheet file beside the program is applied to the whole form.
        f.programFolder.write("x/o.cjs", "QPushButton { color: rgb(1, 2, 3); }");
        app::Form1& form = f.load();
        QVERIFY(form.styleSheet().contains("rgb(1, 2, 3)"));
        // Even with no cursor files beside the program, the clickable controls get the standard
        // pointing hand.
        QCOMPARE(f.child("PushButton12")->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(f.child("Check9")->cursor().shape(), Qt::PointingHandCursor);
    }

    // The hand over the buttons and the pointer that moves an entry are the images of the files
    // beside the program; a cursor file also says which of its pixels points.
    void pointersComeFromTheirFiles() {
        FormFixture f;
        const QImage hand = pointerImage(Qt::red);
        const QImage drag = pointerImage(Qt::blue);
        // The cursor file's hot spot (3, 5) must come back as the hot spot of every hand pointer.
        f.programFolder.write("HAND-M.CUR", iconFile(hand, QPoint(3, 5)));
        f.programFolder.write("drag.ico", iconFile(drag));
        app::Form1& form = f.load();
        for (const char* name : {"PushButton12", "PushButton18", "Check9"}) {
            const QCursor pointer = f.child(name)->cursor();
            QCOMPARE(pointer.shape(), Qt::BitmapCursor);
            // The pixmap is converted to ARGB32, because the format it comes back in may differ
            // from the one the image was drawn in.
            QCOMPARE(pointer.pixmap().toImage().convertToFormat(QImage::Format_ARGB32), hand);
            QCOMPARE(pointer.hotSpot(), QPoint(3, 5));
        }
        QCOMPARE(form.handCursor().pixmap().toImage().convertToFormat(QImage::Format_ARGB32), hand);

        form.lists().files().append({{"/t/a", "Is File"}, {"/t/b", "Is File"}});
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // An item view takes mouse events and shows its cursor on its viewport, so both the press
        // and the cursor checks go there.
        QWidget* pane = f.child<QAbstractItemView>("ListView1")->viewport();
        const QPoint entry = f.child<QAbstractItemView>("ListView1")
                                 ->visualRect(form.lists().files().index(0, 0))
                                 .center();
        // Pressing on the first entry starts the move, and the pane's cursor switches to the image
        // from drag.ico.
        QTest::mousePress(pane, Qt::LeftButton, {}, entry);
        QCOMPARE(pane->cursor().shape(), Qt::BitmapCursor);
        QCOMPARE(pane->cursor().pixmap().toImage().convertToFormat(QImage::Format_ARGB32), drag);
        QCOMPARE(pane->cursor().hotSpot(), QPoint(16, 16)); // an icon points with its centre
        QTest::mouseRelease(pane, Qt::LeftButton, {}, entry);
        // Releasing the button puts the plain arrow back.
        QCOMPARE(pane->cursor().shape(), Qt::ArrowCursor);
    }

    void minimiseHidesOnlyWhenATrayCanBringItBack() {
        for (bool tray : {false, true}) {
            FormFixture f;
            // Without a tray, minimising leaves an ordinary minimised window; with one, the window
            // hides.
            f.tray.available = tray;
            app::Form1& form = f.load();
            form.show();
            form.setWindowState(Qt::WindowMinimized);
            QCOMPARE(form.HiddenInTray(), tray);
            QCOMPARE(form.isVisible(), !tray);
            if (tray) {
                // It comes back in the normal state, not as an icon.
                Q_EMIT f.tray.released(1);
                QVERIFY(form.isVisible());
                QVERIFY(!(form.windowState() & Qt::WindowMinimized));
            }
        }
    }

    void trayIconForTheWholeRun() {
        FormFixture f;
        app::Form1& form = f.load();
        QVERIFY(f.tray.shown);
        // The tray icon is shown from load() on, not only once the window is minimised.
        QCOMPARE(f.tray.tip, "Replicanto");
        form.show();
        for (int i = 0; i < 2; ++i) {
            form.setWindowState(Qt::WindowMinimized);
            QVERIFY(!form.isVisible());
            Q_EMIT f.tray.released(1); // the right button opens the menu instead
            QVERIFY(form.isVisible());
            QVERIFY(!form.HiddenInTray());
        }
        // Two minimisations produce a single balloon, so the tip is given only the first time.
        QCOMPARE(f.tray.balloons,
                 QStringList{"Replicanto|has been minimized to the system tray.\nClick on the "
                             "blue 'Q' icon (Q for Quillmere) to bring the software back.|5000"});
        // Closing the window removes the icon, so it lasts exactly as long as the window.
        form.close();
        QVERIFY(!f.tray.shown);
    }

    // With no tray coming at all the window shows as usual, not minimised: a desktop without a
    // tray may have no taskbar either, where a minimised window is out of reach.
    void startInTheTrayWithNoTrayComing() {
        FormFixture f({{"Minimized", "On"}});
        f.tray.available = false;
        app::Form1& form = f.load();
        // A short tray wait keeps the test quick, and QTRY then waits for the fallback to show the
        // window.
        form.setTrayWait(std::chrono::milliseconds(50));
        form.showAtStart();
        QTRY_VERIFY(form.isVisible());
        QVERIFY(!form.isMinimized());
        QVERIFY(!form.HiddenInTray());
    }
    // Started in the tray: into it at once when there is one; otherwise nothing shows until
    // the panel with the tray comes (it often starts after the programs of the session). A
    // tray host that goes away gives the hidden window back, minimised.
    void startInTheTray() {
        for (bool trayAtOnce : {true, false}) {
            FormFixture f({{"Minimized", "On"}});
            f.tray.available = trayAtOnce;
            app::Form1& form = f.load();
            // The stored "On" ticks the start-in-tray box during load.
            QVERIFY(f.child<QCheckBox>("Check9")->isChecked());
            form.showAtStart();
            if (!trayAtOnce) {
                // During the wait for a tray, the window is neither shown nor hidden in the tray.
                QTest::qWait(300);
                QVERIFY(!form.isVisible() && !form.HiddenInTray());
                f.tray.available = true;
                // A tray that arrives later ends the wait, and the window goes into it.
                Q_EMIT f.tray.availabilityChanged(true);
            }
            QVERIFY(form.HiddenInTray());
            QVERIFY(!form.isVisible());
            // Entering the tray this way still gives exactly one balloon.
            QCOMPARE(f.tray.balloons.size(), 1);

            f.tray.available = false;
            // When the tray host goes away, the hidden window comes back minimised, so it can
            // still be reached from the taskbar.
            Q_EMIT f.tray.availabilityChanged(false);
            QVERIFY(!form.HiddenInTray());
            QVERIFY(form.isMinimized());
        }
    }

    // Every control whose change is stored, on a store that refuses every write (as one on a
    // read-only or full disk does): each handler says so under its own name and goes on, and
    // the window keeps running.
    void everyStoredChangeReportsAStoreThatCannotBeWritten_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("procedure");
        // The count is how many reports the handler must give when every store write fails.
        QTest::addColumn<int>("reports");
        QTest::newRow("Option1") << "Option1"
                                 << "Option1_Click" << 3;
        QTest::newRow("Option2") << "Option2"
                                 << "Option2_Click" << 3;
        QTest::newRow("Option3") << "Option3"
                                 << "Option3_Click" << 3;
        QTest::newRow("cboWeekly") << "cboWeekly"
                                   << "cboWeekly_Change" << 1;
        QTest::newRow("dtpWeekly") << "dtpWeekly"
                                   << "dtpWeekly_Change" << 1;
        QTest::newRow("Text1") << "Text1"
                               << "Text1_Change" << 1;
        QTest::newRow("Text2") << "Text2"
                               << "Text2_Change" << 1;
        QTest::newRow("Text3") << "Text3"
                               << "Text3_Change" << 1;
        QTest::newRow("PushButton13") << "PushButton13"
                                      << "PushButton13_Click" << 1;
        QTest::newRow("Check9") << "Check9"
                                << "Check9_Click" << 1;
        QTest::newRow("Check2") << "Check2"
                                << "Check2_Click" << 1;
        QTest::newRow("PushButton4") << "PushButton4"
                                     << "PushButton4_Click" << 2; // two keys
        QTest::newRow("start-up") << ""
                                  << "Form_Load" << 0; // the sample list
    }
    void everyStoredChangeReportsAStoreThatCannotBeWritten() {
        QFETCH(QString, control);
        QFETCH(QString, procedure);
        QFETCH(int, reports);
        FormFixture f;
        // A read-only store is installed before load(), so start-up writes fail too.
        f.store = std::make_unique<store::SettingsStore>(store::SettingsStore::Mode::ReadOnly);
        // A sample file gives start-up something to load, and its folder answers PushButton4's
        // folder question.
        f.programFolder.write("Samples/sample1/a.txt", "a");
        f.load();
        if (control.isEmpty()) {
            // The start-up row checks only the single report from Form_Load's step 7.
            QVERIFY(f.errorReports().filter("Form1.Form_Load at line 7").size() == 1);
            return;
        }
        // Clearing what was asked during start-up leaves only the handler's own reports to count.
        f.prompts.asked.clear();
        QWidget* w = f.child(control);
        QVERIFY2(w, qPrintable(control));
        // Each kind of widget is changed in the way that fires its change handler: a new combo
        // item, a new time or new text.
        if (auto* box = qobject_cast<QComboBox*>(w))
            box->setCurrentText("Friday");
        else if (auto* time = qobject_cast<QTimeEdit*>(w))
            time->setTime(QTime(9, 30));
        else if (auto* field = qobject_cast<QLineEdit*>(w))
            field->setText("7");
        else {
            // The queued answers serve any button that asks for input or a folder; other buttons
            // ignore them.
            f.prompts.inputAnswers = {QString("txt")};
            f.prompts.folderAnswers = {f.programFolder.path("Samples")};
            qobject_cast<QAbstractButton*>(w)->click();
        }
        const QStringList errors = f.errorReports();
        QCOMPARE(errors.size(), reports);
        for (const QString& e : errors) {
            // Each report must open with the store's read-only message and name the handler's
            // procedure with its line.
            QVERIFY2(e.startsWith("The settings store is open for reading only.\n"), qPrintable(e));
            QVERIFY2(e.contains("in Replicanto2021/08/31.Form1." + procedure + " at line "),
                     qPrintable(e));
        }
        if (control == "Check2") // the registration went back with the box
            QVERIFY(!f.autostart.isEnabled(f.platform.programPath));
        if (control == "PushButton4") // and the files were added all the same
            QCOMPARE(f.form->lists().files().rowCount(), 1);
    }

    // Start-up ticks the box as a click would, and the click does nothing while the window
    // loads: a registration made or removed outside the program stays so, and "Start in system
    // tray" stays as stored and shown.
    void startUpLeavesTheRegistrationAlone_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("registered");
        QTest::newRow("stored On, not registered") << "On" << false;
        QTest::newRow("stored Off, registered") << "Off" << true;
    }
    void startUpLeavesTheRegistrationAlone() {
        QFETCH(QString, stored);
        QFETCH(bool, registered);
        // "Minimized" is on, so the same start-up also proves that the start-in-tray box stays
        // ticked and visible.
        FormFixture f({{"Windows Startup", stored}, {"Minimized", "On"}});
        const QString program = f.platform.programPath;
        // The autostart registration is made outside the program, before load(), so that start-up
        // has something it could wrongly undo.
        if (registered)
            QVERIFY(f.autostart.enable(program, nullptr));
        f.load();
        QCOMPARE(f.child<QCheckBox>("Check2")->isChecked(), stored == "On");
        QCOMPARE(f.autostart.isEnabled(program), registered);
        QVERIFY(f.child<QCheckBox>("Check9")->isChecked());
        QVERIFY(!f.child<QCheckBox>("Check9")->isHidden());
        // Start-up must not rewrite either key to another value.
        QCOMPARE(store::SettingsStore().ReadSetting("Windows Startup"), stored);
        QCOMPARE(store::SettingsStore().ReadSetting("Minimized"), "On");
        // Removing the registration made here keeps later rows and tests free of it.
        if (registered)
            QVERIFY(f.autostart.disable(program, nullptr));
    }

    // The schedule choices are stored from the first start on, like the other defaults.
    void firstStartStoresTheScheduleChoices() {
        FormFixture f;
        f.load();
        store::SettingsStore stored;
        QCOMPARE(stored.ReadSetting("Option1"), "False");
        QCOMPARE(stored.ReadSetting("Option2"), "False");
        // Only Option3 is stored as chosen on a first start.
        QCOMPARE(stored.ReadSetting("Option3"), "True");
    }

    // A period field that is no number is not checked when the window goes into the tray,
    // only when the focus moves on to another control of the window.
    void minimisingToTheTrayDoesNotCheckAPeriodField() {
        FormFixture f;
        app::Form1& form = f.load();
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        auto* hours = f.child<QLineEdit>("Text1");
        hours->setFocus();
        QTRY_VERIFY(hours->hasFocus());
        // Text that is no number sits in the hours field while it has focus.
        hours->setText("soon");
        form.setWindowState(Qt::WindowMinimized);
        QVERIFY(form.HiddenInTray());
        // Hiding the window takes the focus from the field, which is the moment a check might run.
        QTRY_VERIFY(!hours->hasFocus());
        bool reached = false; // what the window has queued runs first
        // A zero-delay timer is queued after whatever the window has queued, so once it fires any
        // deferred check has already run.
        QTimer::singleShot(0, &form, [&] { reached = true; });
        QTRY_VERIFY(reached);
        QCOMPARE(f.prompts.messages(), QStringList{});
    }

    void eachReportedStepHasANumberOfItsOwn() {
        // All six step tables must answer 0 to sharedNumber.
        QCOMPARE(app::kFormLoadSteps.sharedNumber(), 0);
        QCOMPARE(app::kFormUnloadSteps.sharedNumber(), 0);
        QCOMPARE(app::kLoadSamplesSteps.sharedNumber(), 0);
        QCOMPARE(app::kCopyLogSteps.sharedNumber(), 0);
        QCOMPARE(app::kClearLogSteps.sharedNumber(), 0);
        QCOMPARE(app::kSaveListsSteps.sharedNumber(), 0);
    }

    // The schedule numbers the start-up steps it restores itself, as the window's table does.
    void aStoredScheduleItCannotTakeIsToldAsItsStartUpStep_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("step");
        QTest::newRow("choice") << store::key::kOption1.key << "maybe"
                                << int(app::FormLoadStep::ScheduleChoice);
        QTest::newRow("time") << store::key::kWeeklyTime.key << "25:99"
                              << int(app::FormLoadStep::ScheduleTime);
    }
    void aStoredScheduleItCannotTakeIsToldAsItsStartUpStep() {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(int, step);
        FormFixture f({{key, value}});
        f.load();
        const QStringList errors = f.errorReports();
        QCOMPARE(errors.size(), 1);
        // The expected line in the report is the number that kFormLoadSteps gives for that step,
        // not a fixed value.
        const QString at = "Form1.Form_Load at line " +
                           QString::number(app::kFormLoadSteps[app::FormLoadStep(step)]);
        QVERIFY2(errors[0].contains(at), qPrintable(errors[0]));
    }
};

// QTEST_MAIN creates the application object and runs every private slot in order.
QTEST_MAIN(TestForm1)
#include "tst_form1.moc"
