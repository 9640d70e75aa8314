/*
 * Exercises the panes of a ListsArea through real mouse, key and help events: which gestures
 * remove an entry and when planRebuilt fires, which tooltips each view shows, that the kind column
 * stays hidden, and how a drag reorders texts. Each test builds a fresh Lists fixture and finds
 * panes and buttons by object name through its window. The area reads the fixture's busy flag
 * through the lambda it is given, so a test can flip it after setup and the area sees the new
 * value on its next check. The fixture's spy is cleared after the first rebuild, so every count a
 * test checks comes from its own actions.
 */
#include "lists/lists_area.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

namespace {

// The lists of a window, filled: two files, one folder, one destination.
struct Lists {
    // Parent of the area; the panes and buttons the tests look up are found by findChild from
    // here.
    QWidget window;
    bool busy = false;
    // The lambda captures this, so assigning busy later changes what the area sees without
    // rebuilding it.
    lists::ListsArea area{&window, [this] { return busy; }, QCursor(Qt::ClosedHandCursor)};
    QSignalSpy rebuilt{&area, &lists::ListsArea::planRebuilt};

    Lists() {
        area.files().append({{"/t/a", "Is File"}, {"/t/b", "Is File"}});
        area.folders().append({{"/d/", "Is Folder"}});
        area.destinations().append({{"/b/", ""}});
        area.rebuildPlan();
        // Drops the setup's own rebuild, so tests start counting from zero.
        rebuilt.clear();
        window.resize(900, 600);
        // Makes the box a child of the window, so it is shown with it and reachable by the
        // window's findChild.
        area.sourceFilesBox->setParent(&window);
        window.show();
    }
    // Returns null when no pane has that object name.
    lists::ListPane* pane(const QString& name) { return window.findChild<lists::ListPane*>(name); }
};

// Point in viewport coordinates at the middle of a row, where mouse events are aimed.
QPoint centerOf(lists::ListPane* view, int row) {
    return view->visualRect(view->model()->index(row, 0)).center();
}

} // namespace

class TestListPane : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row sets up one gesture and states whether one entry leaves the pane and whether the
    // plan is rebuilt; the two outcomes are checked separately, so a pane may rebuild without
    // removing anything.
    void removalGestures_data() {
        QTest::addColumn<QString>("pane");
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("removed");
        QTest::addColumn<bool>("rebuilt");
        // pane, gesture, busy, selected -> removed, rebuilt
        QTest::newRow("files double-click") << "ListView1"
                                            << "double" << false << true << true << true;
        // Busy, the files pane keeps the entry yet still rebuilds the plan.
        QTest::newRow("files double-click busy") << "ListView1"
                                                 << "double" << true << true << false << true;
        // A double-click below the entries removes nothing but still rebuilds.
        QTest::newRow("files double-click nothing selected")
            << "ListView1"
            << "double" << false << false << false << true;
        QTest::newRow("files delete") << "ListView1"
                                      << "delete" << false << true << true << true;
        // Delete with no current row does nothing at all, unlike the double-click above.
        QTest::newRow("files delete nothing selected")
            << "ListView1"
            << "delete" << false << false << false << false;
        QTest::newRow("files delete busy") << "ListView1"
                                           << "delete" << true << true << false << false;
        QTest::newRow("files other key") << "ListView1"
                                         << "other" << false << true << false << false;
        // In the folders pane Delete rebuilds even with nothing selected or while busy.
        QTest::newRow("folders delete nothing selected")
            << "ListView5"
            << "delete" << false << false << false << true;
        QTest::newRow("folders delete busy") << "ListView5"
                                             << "delete" << true << true << false << true;
        // Destinations drop the entry on Delete even while busy, but not on a busy double-click.
        QTest::newRow("destinations delete busy") << "ListView2"
                                                  << "delete" << true << true << true << true;
        QTest::newRow("destinations double-click busy")
            << "ListView2"
            << "double" << true << true << false << true;
        // The Summary drops the line on double-click without rebuilding the plan, and ignores
        // Delete.
        QTest::newRow("summary double-click") << "ListView3"
                                              << "double" << false << true << true << false;
        QTest::newRow("summary delete") << "ListView3"
                                        << "delete" << false << true << false << false;
    }
    // Busy is set after the row is made current, so selecting is not affected by it.
    void removalGestures() {
        QFETCH(QString, pane);
        QFETCH(QString, gesture);
        QFETCH(bool, busy);
        QFETCH(bool, selected);
        QFETCH(bool, removed);
        QFETCH(bool, rebuilt);
        Lists l;
        lists::ListPane* view = l.pane(pane);
        QVERIFY(view);
        view->show();
        const int before = view->model()->rowCount();
        if (selected)
            view->setCurrentIndex(view->model()->index(0, 0));
        l.busy = busy;
        // With no selection the double-click lands 5 px above the viewport's bottom-left corner,
        // below the fixture's few rows.
        if (gesture == "double")
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {},
                               selected ? centerOf(view, 0)
                                        : QPoint(5, view->viewport()->height() - 5));
        else
            QTest::keyClick(view, gesture == "delete" ? Qt::Key_Delete : Qt::Key_A);
        // At most one row may leave, the current row 0.
        QCOMPARE(view->model()->rowCount(), before - (removed ? 1 : 0));
        // Any number of rebuilds counts as rebuilt.
        QCOMPARE(l.rebuilt.count() > 0, rebuilt);
    }

    // Source File(s) keeps its hint over its entries; the other panes and the Summary text
    // show an entry's full text only where they show it cut.
    void toolTips_data() {
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("entry"); // "" for the empty area under the entries
        QTest::addColumn<QString>("tip");
        const QString hint = "Drag and drop files here. Double-click item to remove it. Move | "
                             "line to right and out of window to reveal full names.";
        // Twelve copies of a 22-character folder name plus the file name give 270 characters, far
        // wider than the 350 px views below.
        const QString longPath = "/" + QString("very long folder name/").repeated(12) + "a.txt";
        QTest::newRow("source files, an entry") << "ListView1"
                                                << "/t/a" << hint;
        QTest::newRow("source files, a long entry") << "ListView1" << longPath << hint;
        QTest::newRow("source files, no entry") << "ListView1"
                                                << "" << hint;
        QTest::newRow("source folders, an entry") << "ListView5"
                                                  << "/d/"
                                                  << "";
        QTest::newRow("source folders, a long entry") << "ListView5" << longPath << longPath;
        QTest::newRow("source folders, no entry") << "ListView5"
                                                  << ""
                                                  << "";
        QTest::newRow("destinations, an entry") << "ListView2"
                                                << "/b/"
                                                << "";
        QTest::newRow("destinations, a long entry") << "ListView2" << longPath << longPath;
        QTest::newRow("summary text, a line") << "Text4"
                                              << "/d/"
                                              << "";
        QTest::newRow("summary text, a long line")
            << "Text4" << longPath << longPath + " will be copied to /b/a.txt";
    }
    void toolTips() {
        QFETCH(QString, view);
        QFETCH(QString, entry);
        QFETCH(QString, tip);
        Lists l;
        // Empties the three panes so each case holds only its own entry.
        l.area.files().setPane({});
        l.area.folders().setPane({});
        l.area.destinations().setPane({});
        // The Summary shows no line without a destination.
        if (view == "Text4")
            l.area.destinations().append({{"/b/", ""}});
        // ListView5 and Text4 entries both go to the folders pane.
        if (!entry.isEmpty())
            (view == "ListView1"   ? l.area.files()
             : view == "ListView2" ? l.area.destinations()
                                   : l.area.folders())
                .append({{entry, ""}});
        l.area.rebuildPlan();
        auto* v = l.window.findChild<QAbstractItemView*>(view);
        QVERIFY(v);
        // Each view on its own, as wide as the window shows a pane.
        for (QWidget* w = v; w->parentWidget() != &l.window; w = w->parentWidget())
            w->parentWidget()->raise();
        v->window()->resize(900, 600);
        // 350 px, narrower than longPath, so a long entry is shown cut.
        v->parentWidget()->setGeometry(0, 0, 350, 300);
        v->setGeometry(0, 0, 350, 300);
        v->show();
        // Hides any earlier tooltip and waits till it is gone, so a tip seen below comes from this
        // request.
        QToolTip::hideText();
        QTRY_VERIFY(!QToolTip::isVisible());
        // 20 px in and 10 px up from the viewport's bottom, below the one entry a case adds.
        const QPoint at = entry.isEmpty() ? QPoint(20, v->viewport()->height() - 10)
                                          : v->visualRect(v->model()->index(0, 0)).center();
        QHelpEvent request(QEvent::ToolTip, at, v->viewport()->mapToGlobal(at));
        QApplication::sendEvent(v->viewport(), &request);
        // No tooltip compares as the empty string, matching the empty tips in the table.
        QCOMPARE(QToolTip::isVisible() ? QToolTip::text() : QString(), tip);
    }

    // The kind tag stays out of sight however wide a pane is, until its divider is dragged.
    void kindColumnStaysOutOfSight_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("as the window opens") << 350;
        QTest::newRow("maximised") << 1400;
    }
    void kindColumnStaysOutOfSight() {
        QFETCH(int, width);
        Lists l;
        for (const char* name : {"ListView1", "ListView5"}) {
            lists::ListPane* v = l.pane(name);
            // Parent and view both get the width, so the view fills it.
            v->parentWidget()->setGeometry(0, 0, width, 300);
            v->setGeometry(0, 0, width, 300);
            v->show();
            QHeaderView* header = v->header();
            // Column 1 counts as shown only when it starts inside the viewport, and then with its
            // whole width; at most 1 px may show.
            const int shown = header->sectionViewportPosition(1) < v->viewport()->width()
                                  ? header->sectionSize(1)
                                  : 0;
            QVERIFY2(shown <= 1, qPrintable(QStringLiteral("%1: %2 px of the kind column at %3")
                                                .arg(name)
                                                .arg(shown)
                                                .arg(header->sectionViewportPosition(1))));
        }
    }

    // A Summary removal changes only the shown plan; clearing destinations and rebuilding restores
    // every line.
    void summaryRemovalHoldsUntilTheNextRebuild() {
        Lists l;
        lists::ListPane* summary = l.pane("ListView3");
        // Row 1 of the three lines goes; afterwards /d/'s line sits at row 1.
        summary->setCurrentIndex(summary->model()->index(1, 0));
        QTest::keyClick(summary, Qt::Key_Delete); // not a gesture of this pane
        summary->setCurrentIndex(summary->model()->index(1, 0));
        QTest::mouseDClick(summary->viewport(), Qt::LeftButton, {}, centerOf(summary, 1));
        // Only the double-click removed a line: 3 minus 1.
        QCOMPARE(l.area.plan().size(), 2);
        QCOMPARE(l.area.plan().text(1), "/d/ will be copied to /b/");
        l.area.onClearDestinationsClicked();
        l.area.destinations().append({{"/b/", ""}});
        l.area.rebuildPlan();
        // Two files and one folder to one destination give three lines again.
        QCOMPARE(l.area.plan().size(), 3);
    }

    // Clearing the files pane rebuilds the plan even when the pane is already empty.
    void clearListAlwaysRebuilds() {
        Lists l;
        l.window.findChild<QPushButton*>("PushButton6")->click();
        QCOMPARE(l.area.files().rowCount(), 0);
        // Only the folder's line is left: one folder times one destination.
        QCOMPARE(l.area.plan().size(), 1);
        l.window.findChild<QPushButton*>("PushButton6")->click();
        // The second click on an empty list still rebuilt.
        QCOMPARE(l.rebuilt.count(), 2);
        l.window.findChild<QPushButton*>("PushButton7")->click();
        // After PushButton7 the plan has no lines.
        QCOMPARE(l.area.plan().size(), 0);
    }

    // Each move swaps the dragged text with the one under the mouse, and the drag follows it: A B
    // C D E becomes B A C D E, then B C A D E, then B C D A E.
    void draggingMovesTextsNotKinds() {
        Lists l;
        l.area.files().setPane({});
        // Distinct kinds show whether they travel with the texts; they must stay by row.
        l.area.files().append({{"A", "k0"}, {"B", "k1"}, {"C", "k2"}, {"D", "k3"}, {"E", "k4"}});
        lists::ListPane* view = l.pane("ListView1");
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, centerOf(view, 0));
        QVERIFY(view->dragArmed());
        QCOMPARE(view->draggedEntry(), 0);
        // Crosses every row in turn, one swap each.
        for (int row : {1, 2, 3})
            QTest::mouseMove(view->viewport(), centerOf(view, row));
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, centerOf(view, 3));
        QVERIFY(!view->dragArmed());
        QStringList texts, kinds;
        for (const auto& e : l.area.files().pane().entries) {
            texts << e.text;
            kinds << e.kind;
        }
        QCOMPARE(texts, (QStringList{"B", "C", "D", "A", "E"}));
        QCOMPARE(kinds, (QStringList{"k0", "k1", "k2", "k3", "k4"}));
        QCOMPARE(l.rebuilt.count(), 0); // moving does not touch the plan
    }

    // Row 1 holds the same text as the dragged row, so hovering it swaps nothing and the drag
    // stays on row 0.
    void draggingOverTheSameTextChangesNothing() {
        Lists l;
        l.area.files().setPane({});
        l.area.files().append({{"A", ""}, {"A", ""}, {"B", ""}});
        lists::ListPane* view = l.pane("ListView1");
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, centerOf(view, 0));
        QTest::mouseMove(view->viewport(), centerOf(view, 1));
        QCOMPARE(l.area.files().pane().entries[1].text, "A");
        QCOMPARE(view->draggedEntry(), 0);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, centerOf(view, 1));
    }

    // However the dragged entry leaves the pane, a later move must not reach for it.
    void aDraggedEntryThatLeavesIsForgotten_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("draggedAfter"); // -1: forgotten
        QTest::addColumn<QStringList>("textsAfter");
        QTest::newRow("clear list") << "clear list" << -1 << QStringList{"x", "y"};
        QTest::newRow("sources cleared") << "sources cleared" << -1 << QStringList{"x", "y"};
        QTest::newRow("pane replaced") << "pane replaced" << -1 << QStringList{"x", "y"};
        QTest::newRow("its row removed")
            << "its row removed" << -1 << QStringList{"A", "B", "C", "E"};
        QTest::newRow("double-click on it")
            << "double-click on it" << -1 << QStringList{"A", "B", "C", "E"};
        // An entry above it leaves: the dragged one is still there, one row higher.
        QTest::newRow("row above removed")
            << "row above removed" << 2 << QStringList{"A", "C", "D", "E"};
    }
    // After the entry leaves, draggedEntry is empty but the drag stays armed, and a move over row
    // 0 must leave the texts as they are; only when a row above leaves does the drag follow the
    // entry to its new row.
    void aDraggedEntryThatLeavesIsForgotten() {
        QFETCH(QString, how);
        QFETCH(int, draggedAfter);
        QFETCH(QStringList, textsAfter);
        Lists l;
        l.area.files().setPane({});
        l.area.files().append({{"A", ""}, {"B", ""}, {"C", ""}, {"D", ""}, {"E", ""}});
        lists::ListPane* view = l.pane("ListView1");
        // A click leaves draggedEntry at row 3 after release; the press below arms the drag on it.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centerOf(view, 3));
        QCOMPARE(view->draggedEntry(), 3);
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, centerOf(view, 3)); // armed
        if (how == "clear list")
            l.window.findChild<QPushButton*>("PushButton6")->click();
        else if (how == "sources cleared")
            l.area.clearSources(); // what clearing the history log does to the panes
        else if (how == "pane replaced")
            l.area.files().setPane({});
        else if (how == "its row removed")
            l.area.files().removeAt(3);
        else if (how == "double-click on it")
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, centerOf(view, 3));
        else if (how == "row above removed")
            l.area.files().removeAt(1);
        // An emptied pane gets two entries, so the move below has a row to land on.
        if (l.area.files().rowCount() == 0)
            l.area.files().append({{"x", ""}, {"y", ""}});
        // An empty draggedEntry reads as -1.
        QCOMPARE(view->draggedEntry().value_or(-1), draggedAfter);
        QVERIFY(view->dragArmed());
        // A move over the shorter list, onto its first entry.
        QTest::mouseMove(view->viewport(), centerOf(view, 0));
        if (draggedAfter >= 0)
            std::swap(textsAfter[draggedAfter], textsAfter[0]); // the drag goes on from there
        QStringList texts;
        for (const auto& e : l.area.files().pane().entries)
            texts << e.text;
        QCOMPARE(texts, textsAfter);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, centerOf(view, 0));
    }
};

QTEST_MAIN(TestListPane)
#include "tst_list_pane.moc"
