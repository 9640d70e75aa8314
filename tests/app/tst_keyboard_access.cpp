#include "app/keyboard_access.h"
#include "core/app_identity.h"
#include "tests/app/form_fixture.h"

#include <QAbstractButton>
#include <QDateTimeEdit>
#include <QHash>
#include <QKeySequence>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QShortcut>
#include <QTest>

#include <algorithm>

using testing::FormFixture;

namespace {

// The order of the window's tab stops: each pane with the buttons under it, row by row and left
// to right; the Summary; the schedule; the run buttons; the column on the right.
const QStringList kScheduleStops{"Option1", "cboWeekly", "Option2", "dtpWeekly", "Option3"};
QStringList windowOrder() {
    return QStringList{"ListView1",    "PushButton1",  "PushButton4", "PushButton8",
                       "PushButton18", "PushButton6",  "ListView5",   "PushButton15",
                       "PushButton21", "PushButton19", "ListView2",   "PushButton3",
                       "PushButton5",  "PushButton10", "PushButton7", "Text4"} +
           kScheduleStops +
           QStringList{"Text1",
                       "Text2",
                       "Text3",
                       "CheckCatchUp",
                       "PushButton13",
                       "PushButton12",
                       "CheckOnlyChanged",
                       "CheckCopyOnConnect",
                       "PushButton2",
                       "PushButton9",
                       "PushButton17",
                       "Check2",
                       "Check9",
                       "PushButton14",
                       "PushButton11",
                       "PushButton16"};
}

// A control in the window's focus chain; of a set of choices, Tab stops only at the chosen one,
// the others are in the chain all the same. Skips the parts Qt builds inside compound controls
// ("qt_..."): they are not controls of the window.
bool isTabStop(const QWidget* w, const QWidget* window) {
    return w->focusPolicy() != Qt::NoFocus && w->isVisibleTo(window) &&
           !w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_"));
}

// The control after `from` in the tab order.
QWidget* nextTabStop(QWidget* from, const QWidget* window) {
    for (QWidget* w = from->nextInFocusChain(); w != from; w = w->nextInFocusChain())
        if (isTabStop(w, window))
            return w;
    return from;
}

// The Alt+letter that presses a button: its caption's mnemonic, or a shortcut of its own.
QKeySequence keyOf(const QAbstractButton* b) {
    const QKeySequence mnemonic = QKeySequence::mnemonic(b->text());
    if (!mnemonic.isEmpty())
        return mnemonic;
    const auto own = b->findChildren<QShortcut*>(Qt::FindDirectChildrenOnly);
    return own.isEmpty() ? QKeySequence() : own.first()->key();
}

} // namespace

class TestKeyboardAccess : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { testing::isolatedEnvironment(); }

    void withoutMnemonic_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << "Help"
                               << "Help";
        QTest::newRow("marked") << "Hel&p"
                                << "Help";
        QTest::newRow("first") << "&View History Log"
                               << "View History Log";
        QTest::newRow("doubled") << "Copy && &Paste"
                                 << "Copy & Paste";
        QTest::newRow("trailing") << "Odd&"
                                  << "Odd";
    }
    void withoutMnemonic() {
        QFETCH(QString, caption);
        QFETCH(QString, shown);
        QCOMPARE(app::withoutMnemonic(caption), shown);
    }

    // Each control and the one Tab goes to from it: the panes with their buttons from left to
    // right, the Summary, the schedule, the run buttons, the column on the right, and round.
    void tabFollowsTheLayout_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        const QStringList order = windowOrder();
        for (qsizetype i = 0; i < order.size(); ++i) {
            const QString& to = order[(i + 1) % order.size()];
            QTest::newRow(qPrintable(order[i] + " -> " + to)) << order[i] << to;
        }
    }
    void tabFollowsTheLayout() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        FormFixture f;
        app::Form1& form = f.load();
        QWidget* start = f.child(from);
        QVERIFY2(start, qPrintable(from));
        QCOMPARE(nextTabStop(start, &form)->objectName(), to);
    }

    // What Tab and Shift+Tab do in the shown window: disabled controls are passed over (the
    // catch-up box under Copy every), and of the three schedule choices only the chosen one is
    // a stop (the arrows move between them).
    // The time picker takes a Tab for each of its fields (hours, minutes, seconds and, where the
    // locale has 12 hours, AM/PM), going either way.
    void tabKeyWalksTheWindow_data() {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QStringList>("schedule");
        QTest::newRow("Weekly") << "Option1" << QStringList{"Option1", "cboWeekly", "dtpWeekly"};
        QTest::newRow("Daily") << "Option2" << QStringList{"Option2", "dtpWeekly"};
        QTest::newRow("Copy every") << "Option3" << QStringList{"Option3"};
    }
    void tabKeyWalksTheWindow() {
        QFETCH(QString, choice);
        QFETCH(QStringList, schedule);
        FormFixture f(
            {{"Option1", "False"}, {"Option2", "False"}, {"Option3", "False"}, {choice, "True"}});
        app::Form1& form = f.load();
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        const int fields = f.child<QDateTimeEdit>("dtpWeekly")->sectionCount();
        QVERIFY(fields >= 3);
        if (schedule.contains("dtpWeekly"))
            schedule << QStringList(fields - 1, "dtpWeekly");
        // Of the schedule, only what this choice leaves as stops; once round, back to the start.
        QStringList expected = windowOrder();
        const qsizetype at = expected.indexOf("Option1");
        expected.remove(at, kScheduleStops.size());
        for (qsizetype i = 0; i < schedule.size(); ++i)
            expected.insert(at + i, schedule[i]);
        if (choice == "Option3") // catching up is for Weekly and Daily only: greyed out
            expected.removeAll("CheckCatchUp");
        expected << "ListView1";
        f.child("ListView1")->setFocus();
        QStringList forward{"ListView1"};
        for (qsizetype i = 1; i < expected.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            forward << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(forward, expected);
        QStringList back{"ListView1"};
        for (qsizetype i = 1; i < expected.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
            back << QApplication::focusWidget()->objectName();
        }
        std::reverse(back.begin(), back.end());
        QCOMPARE(back, expected); // Shift+Tab goes back the same way
    }

    void controlsHaveNamesAndDescriptions_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description");
        const QList<std::tuple<const char*, const char*, const char*>> rows{
            {"ListView1", "Source File(s)",
             "Files copied into every destination folder. Drop files here; Delete or a "
             "double-click removes the selected entry."},
            {"ListView5", "Source Folder(s)",
             "Folders whose files, without their sub-folders, are copied into every destination "
             "folder. Delete or a double-click removes the selected entry."},
            {"ListView2", "Destination Folder(s)",
             "Folders the source files and folders are copied into. Delete or a double-click "
             "removes the selected entry."},
            {"Text4", "Summary",
             "What the next copy does: one line for each source and destination."},
            {"Text1", "Copy every: hours", "The hours of the period between two automatic copies."},
            {"Text2", "Copy every: minutes",
             "The minutes of the period between two automatic copies."},
            {"Text3", "Copy every: seconds",
             "The seconds of the period between two automatic copies."},
            {"PushButton11", "Help: online help",
             "Opens the maker's online help page in the web browser. F1 opens the help that "
             "comes with the program."},
            {"PushButton16", "Help: contact", "Shows where to ask Team Quillmere a question."},
        };
        for (const auto& [control, name, description] : rows)
            QTest::newRow(control) << control << name << description;
    }
    void controlsHaveNamesAndDescriptions() {
        QFETCH(QString, control);
        QFETCH(QString, name);
        QFETCH(QString, description);
        FormFixture f;
        f.load();
        QWidget* w = f.child(control);
        QVERIFY2(w, qPrintable(control));
        QCOMPARE(w->accessibleName(), name);
        QCOMPARE(w->accessibleDescription(), description);
    }

    // The look-alikes (three panes, three period fields, two Help buttons) must not read the
    // same to a screen reader.
    void namesAndDescriptionsTellTheControlsApart() {
        FormFixture f;
        f.load();
        QSet<QString> names;
        QSet<QString> descriptions;
        const QStringList controls{"ListView1", "ListView5", "ListView2",    "Text4",       "Text1",
                                   "Text2",     "Text3",     "PushButton11", "PushButton16"};
        for (const QString& control : controls) {
            names.insert(f.child(control)->accessibleName());
            descriptions.insert(f.child(control)->accessibleDescription());
        }
        names.remove(QString());
        descriptions.remove(QString());
        QCOMPARE(names.size(), controls.size());
        QCOMPARE(descriptions.size(), controls.size());
    }

    // Each button's Alt+letter; the caption reads as before.
    void buttonsHaveMnemonics_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("caption");
        const QList<std::tuple<const char*, const char*, const char*>> rows{
            {"PushButton1", "Alt+F", "Add File(s)"},
            {"PushButton4", "Alt+I", "Add All Files In Folder"},
            {"PushButton8", "Alt+L", "Load List Of Files"},
            {"PushButton6", "Alt+C", "Clear List"},
            {"PushButton18", "", "<-?"},
            {"PushButton19", "", "?"},
            {"PushButton15", "Alt+A", "Add Folder(s)"},
            {"PushButton21", "Alt+S", "Add All Subfolders In Folder"},
            {"PushButton3", "Alt+E", "Add Folder(s)"},
            {"PushButton5", "Alt+U", "Add All Subfolders In Folder"},
            {"PushButton10", "Alt+O", "Load List Of Files"},
            {"PushButton7", "Alt+T", "Clear List"},
            {"Option1", "Alt+K", " Weekly:"},
            {"Option2", "Alt+D", "Daily:"},
            {"Option3", "Alt+Y", "Copy every:"},
            {"PushButton13", "Alt+R", "Turn On Auto Copy"},
            {"PushButton12", "Alt+N", "Copy Files Now (Test)"},
            {"PushButton2", "Alt+V", "View History Log"},
            {"PushButton9", "Alt+B", "Copy History To Clipboard"},
            {"PushButton17", "Alt+G", "Clear History Log"},
            {"Check2", "Alt+W", "Load this software at login"},
            {"Check9", "Alt+M", "Start in system tray"},
            {"PushButton14", "Alt+X", "Load Sample/Example Files"},
            {"PushButton11", "Alt+H", "Help"},
            {"PushButton16", "Alt+P", "Help"},
        };
        for (const auto& [control, key, caption] : rows)
            QTest::newRow(control) << control << key << caption;
    }
    void buttonsHaveMnemonics() {
        QFETCH(QString, control);
        QFETCH(QString, key);
        QFETCH(QString, caption);
        FormFixture f;
        f.load();
        auto* b = f.child<QAbstractButton>(control);
        QVERIFY2(b, qPrintable(control));
        QCOMPARE(keyOf(b).toString(QKeySequence::PortableText), key);
        QCOMPARE(app::withoutMnemonic(b->text()), caption);
    }

    // No two buttons of the window share an Alt+letter, and only captions without a letter
    // go without one.
    void mnemonicsAreUniqueAndEverywhere() {
        FormFixture f;
        f.load();
        QHash<QKeySequence, QString> taken;
        QList<const QAbstractButton*> without;
        for (const QAbstractButton* b : f.form->findChildren<QAbstractButton*>()) {
            const QKeySequence key = keyOf(b);
            if (key.isEmpty()) {
                without << b;
                continue;
            }
            QVERIFY2(!taken.contains(key),
                     qPrintable(key.toString() + ": " + taken.value(key) + ", " + b->objectName()));
            taken.insert(key, b->objectName());
        }
        // A caption goes without a key only when every letter it holds is taken already.
        for (const QAbstractButton* b : without)
            for (const QChar c : b->text())
                if (c.isLetter())
                    QVERIFY2(taken.contains(QKeySequence(QStringLiteral("Alt+") + c.toUpper())),
                             qPrintable(b->objectName() + ": " + c));
        QCOMPARE(taken.size(), 23);
    }

    // The auto-copy button's key keeps working once its caption has changed.
    void altRTogglesAutoCopyBothWays() {
        FormFixture f;
        app::Form1& form = f.load();
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        auto* toggle = f.child<QPushButton>("PushButton13");
        QTest::keyClick(&form, Qt::Key_R, Qt::AltModifier);
        QCOMPARE(toggle->text(), "Turn Off Auto Copy");
        QTest::keyClick(&form, Qt::Key_R, Qt::AltModifier);
        QCOMPARE(toggle->text(), "Turn On Auto Copy");
    }

    void f1OpensTheHelpPage() {
        FormFixture f; // without a page of its own: the online one
        app::Form1& form = f.load();
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        f.child("Text2")->setFocus(); // from any control
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
        QCOMPARE(f.launcher.opened, QList<QUrl>{QUrl(core::kHelpPage)});
        QCOMPARE(f.prompts.asked.size(), 0); // not the other Help button's message
    }

    void ctrlQClosesAndSavesTheLists() {
        FormFixture f;
        app::Form1& form = f.load();
        form.lists().destinations().append({{"/b/", ""}});
        form.lists().files().append({{"/t/a.txt", "Is File"}});
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTest::keyClick(&form, Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(!form.isVisible());
        QVERIFY(!f.tray.shown);
        store::SettingsStore store;
        QCOMPARE(store.ReadSetting("Listview2"), "/b/;");
        QCOMPARE(store.ReadSetting("Listview1"), "/t/a.txt||MySeparator123||Is File;");
    }
};

QTEST_MAIN(TestKeyboardAccess)
#include "tst_keyboard_access.moc"
