#include "tests/schedule/schedule_fixture.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QLineEdit>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>

#include <memory>

using testing::Schedule;

namespace {

// What the bar shows, as far as a test can tell.
struct BarState {
    int minimum, maximum, value;
    QString format;
    bool operator==(const BarState&) const = default;
};

char* toString(const BarState& s) {
    return qstrdup(QStringLiteral("%1..%2 at %3 \"%4\"")
                       .arg(s.minimum)
                       .arg(s.maximum)
                       .arg(s.value)
                       .arg(s.format)
                       .toUtf8()
                       .constData());
}

BarState barState(const QProgressBar* bar) {
    return {bar->minimum(), bar->maximum(), bar->value(), bar->format()};
}

// Paints the bar as the screen would, then says whether a style animation (the busy bar's,
// which repaints it many times a second for as long as it lives) has been started on it.
bool animates(QProgressBar* bar) {
    bar->grab();
    return !bar->findChildren<QAbstractAnimation*>().isEmpty();
}

// Runs what the window has queued until now (deferred checks included).
void runQueuedEvents(QObject* context) {
    bool reached = false;
    QTimer::singleShot(0, context, [&] { reached = true; });
    QTRY_VERIFY(reached);
}

} // namespace

class TestAutoCopyStatus : public QObject {
    Q_OBJECT

    // Fusion starts a busy bar's animation when it paints one, and never stops it.
    std::unique_ptr<QStyle> fusion_{QStyleFactory::create("Fusion")};

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // A span of zero or below never makes a busy bar, and turning auto copy off leaves the bar
    // still and empty, and says so in the status line.
    void theBarNeverGoesBusyAndOffSaysSo_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("period"); // seconds field in Copy every
        QTest::newRow("Daily, time passed") << "Daily"
                                            << "";
        QTest::newRow("Weekly, time passed") << "Weekly"
                                             << "";
        QTest::newRow("Copy every 0 s") << "Copy every"
                                        << "0";
        QTest::newRow("Copy every -3 s") << "Copy every"
                                         << "-3";
        QTest::newRow("Copy every 5 s") << "Copy every"
                                        << "5";
    }
    void theBarNeverGoesBusyAndOffSaysSo() {
        QFETCH(QString, mode);
        QFETCH(QString, period);
        Schedule s;
        s.bar->setStyle(fusion_.get());
        s.bar->setFormat("Progress Bar");
        s.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&s.window));
        s.panel.timeEdit->setTime(QTime(8, 0)); // an hour ago
        if (mode == "Daily")
            s.panel.dailyChoice->click();
        else if (mode == "Weekly")
            s.panel.weeklyChoice->click();
        else
            s.panel.intervalSecondsEdit->setText(period);
        s.turnOn();
        for (int i = 0; i < 3; ++i) {
            s.tick();
            QVERIFY2(s.bar->maximum() > 0, qPrintable(QString::number(s.bar->maximum())));
            QVERIFY(!animates(s.bar));
            QVERIFY(s.line().startsWith("On. Next copy will occur in: "));
        }
        s.panel.autoCopyButton->click();
        QCOMPARE(barState(s.bar), (BarState{0, s.bar->maximum(), 0, "Progress Bar"}));
        QVERIFY(s.bar->maximum() > 0);
        QCOMPARE(s.bar->text(), "Progress Bar");
        QVERIFY(!animates(s.bar));
        QCOMPARE(s.line(), "Auto Copy is Off.");
    }

    // Turned off while its own copy runs: that run keeps its line, and the off line follows it.
    void offDuringItsOwnCopyEndsOnTheOffLine() {
        Schedule s;
        s.holdCopy = true;
        s.panel.intervalSecondsEdit->setText("1");
        s.turnOn();
        s.tick();
        QCOMPARE(s.copies, 1);
        s.statusLine.autoRunBegan("Copy is running in background...");
        s.panel.autoCopyButton->click();
        QCOMPARE(s.line(), "Copy is running in background...");
        s.statusLine.autoRunEnded();
        s.finishCopy();
        QCOMPARE(s.line(), "Auto Copy is Off.");
    }

    // While a manual run is on, the ticks leave its line and its bar alone, and still count
    // down and copy when due; afterwards they show the countdown again.
    void aManualRunKeepsTheLineAndTheBar_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("copies");
        QTest::addColumn<QString>("after");
        QTest::newRow("Copy every 5 s")
            << "Copy every" << 1 << "On. Next copy will occur in: 00:00:03";
        QTest::newRow("Daily in 4 s") << "Daily" << 1 << "On. Next copy will occur in: 23:59:58";
    }
    void aManualRunKeepsTheLineAndTheBar() {
        QFETCH(QString, mode);
        QFETCH(int, copies);
        QFETCH(QString, after);
        Schedule s;
        if (mode == "Daily")
            s.chooseDaily(QTime(9, 0, 5));
        s.turnOn();
        s.tick(); // 9:00:01, a second counted
        s.statusLine.manualRunBegan("Copying up files...");
        s.statusLine.setManualBar(123, 400, "%p%");
        const BarState walking = barState(s.bar);
        for (int i = 0; i < 5; ++i) {
            s.tick();
            QCOMPARE(s.line(), "Copying up files...");
            QCOMPARE(barState(s.bar), walking);
        }
        QCOMPARE(s.copies, copies); // due at 9:00:05 either way
        s.statusLine.manualRunEnded();
        s.tick(); // 9:00:07
        QCOMPARE(s.line(), after);
        QVERIFY(barState(s.bar) != walking);
    }

    void offDuringAManualRunEndsOnTheOffLine() {
        Schedule s;
        s.turnOn();
        s.tick();
        s.statusLine.manualRunBegan("Copying up files...");
        s.statusLine.setManualBar(10, 100, "%p%");
        s.panel.autoCopyButton->click();
        QCOMPARE(s.line(), "Copying up files...");
        QCOMPARE(s.bar->format(), "%p%");
        // The manual run ends: the off line and the idle bar show.
        s.statusLine.manualRunEnded();
        QCOMPARE(s.line(), "Auto Copy is Off.");
        QCOMPARE(s.bar->format(), "Progress Bar");
        QCOMPARE(s.bar->value(), 0);
    }

    // Only a move to another control of the window checks a period field: the window losing
    // the focus (another program, the tray) does not, and does not select the field's text
    // when the focus comes back.
    void leavingTheWindowDoesNotCheckTheField_data() {
        QTest::addColumn<bool>("hide");
        QTest::newRow("another window active") << false;
        QTest::newRow("window hidden") << true;
    }
    void leavingTheWindowDoesNotCheckTheField() {
        QFETCH(bool, hide);
        Schedule s;
        QWidget other;
        new QLineEdit(&other);
        s.window.show();
        QVERIFY(QTest::qWaitForWindowActive(&s.window));
        s.panel.intervalMinutesEdit->setFocus();
        QTRY_VERIFY(s.panel.intervalMinutesEdit->hasFocus());
        runQueuedEvents(&s.window); // entering the field selected its text
        QTest::keyClicks(s.panel.intervalMinutesEdit, "12x");
        QCOMPARE(s.panel.intervalMinutesEdit->text(), "12x");
        if (hide) {
            s.window.hide();
        } else {
            other.show();
            other.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&other));
        }
        QTRY_VERIFY(!s.panel.intervalMinutesEdit->hasFocus());
        runQueuedEvents(&s.window);
        QCOMPARE(s.prompts.messages(), QStringList{});
        if (hide)
            return; // (offscreen windows shown again are not activated again)

        // Back from the other program, typing on where it was.
        s.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&s.window));
        runQueuedEvents(&s.window);
        QVERIFY(s.panel.intervalMinutesEdit->hasFocus());
        QVERIFY(!s.panel.intervalMinutesEdit->hasSelectedText());
        QCOMPARE(s.panel.intervalMinutesEdit->cursorPosition(), 3);
        QCOMPARE(s.prompts.messages(), QStringList{});

        s.panel.intervalSecondsEdit->setFocus(); // a move inside the window
        QTRY_COMPARE(s.prompts.messages(), QStringList{"Must be a numeric entry."});
        QTRY_VERIFY(s.panel.intervalMinutesEdit->hasFocus());
    }

    // After "Must be a numeric entry." the focus is back in the field with its whole text
    // selected, so typing replaces the bad text: also when the box, as a real one does, took
    // the window's activation while it was open.
    void aRefusedFieldComesBackSelected() {
        Schedule s;
        QWidget box;
        s.prompts.onAsk = [&](const auto&) {
            box.show();
            box.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&box));
            box.hide();
        };
        s.window.show();
        QVERIFY(QTest::qWaitForWindowActive(&s.window));
        s.panel.intervalMinutesEdit->setFocus();
        QTRY_VERIFY(s.panel.intervalMinutesEdit->hasFocus());
        runQueuedEvents(&s.window);
        QTest::keyClicks(s.panel.intervalMinutesEdit, "x");
        s.panel.intervalSecondsEdit->setFocus();
        QTRY_COMPARE(s.prompts.messages(), QStringList{"Must be a numeric entry."});
        s.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&s.window));
        runQueuedEvents(&s.window);
        QVERIFY(s.panel.intervalMinutesEdit->hasFocus());
        QCOMPARE(s.panel.intervalMinutesEdit->selectedText(), "x");
        QTest::keyClicks(s.panel.intervalMinutesEdit, "3");
        QCOMPARE(s.panel.intervalMinutesEdit->text(), "3");
    }

    // What the window shows is what the store holds from the first start on, also when the
    // choice is the one the window opens with.
    void restoringStoresTheChoices_data() {
        QTest::addColumn<QString>("stored"); // the choice stored as "True", if any
        QTest::addColumn<QStringList>("after");
        QTest::newRow("nothing stored") << "" << QStringList{"False", "False", "True"};
        QTest::newRow("Copy every") << "Option3" << QStringList{"False", "False", "True"};
        QTest::newRow("Weekly") << "Option1" << QStringList{"True", "False", "False"};
    }
    void restoringStoresTheChoices() {
        QFETCH(QString, stored);
        QFETCH(QStringList, after);
        Schedule s;
        if (!stored.isEmpty())
            s.settings.values = {{"Option1", "False"}, {"Option3", "False"}, {stored, "True"}};
        core::Trap trap([&](const core::AppError& e) { s.errors << e; }, "Form1", "Form_Load");
        s.panel.restoreChoice(trap);
        QVERIFY(s.errors.isEmpty());
        const QStringList values{s.settings.values.value("Option1"),
                                 s.settings.values.value("Option2"),
                                 s.settings.values.value("Option3")};
        QCOMPARE(values, after);
    }
};

QTEST_MAIN(TestAutoCopyStatus)
#include "tst_auto_copy_status.moc"
