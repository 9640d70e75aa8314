/*
 * Checks PlanModel's cap on shown rows, how removals keep the shown rows and attached views in
 * step with the plan, and the note ListsArea shows under the Summary when the plan is cut. The
 * helpers build numbered panes and read back what the model shows and what the plan holds, so a
 * test can compare them row by row. A hundred thousand sources times a hundred thousand
 * destinations give a plan of ten billion entries, far more than kMaxShownRows.
 */
#include "lists/lists_area.h"
#include "lists/plan_model.h"

#include <QAbstractItemModelTester>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// %1 in pattern becomes the index, 0 to count-1; every entry gets the same kind.
core::Pane numbered(const QString& pattern, qsizetype count, const QString& kind = {}) {
    core::Pane pane;
    pane.entries.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        pane.append(pattern.arg(i), kind);
    return pane;
}

QStringList shownTexts(const lists::PlanModel& model) {
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out << model.data(model.index(row, 0), Qt::DisplayRole).toString();
    return out;
}

// Reads only the first count entries, as many as the model should show.
QStringList planTexts(const core::CopyPlan& plan, qsizetype count) {
    QStringList out;
    for (qsizetype row = 0; row < count; ++row)
        out << plan.text(row);
    return out;
}

} // namespace

class TestPlanModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void hugePlanShowsItsFirstMillion() {
        lists::PlanModel model;
        model.rebuild(numbered("/f/%1", 100'000, core::kIsFile), {}, numbered("/b/%1/", 100'000));
        QCOMPARE(model.plan().size(), qsizetype(10'000'000'000));
        QCOMPARE(model.rowCount(), lists::PlanModel::kMaxShownRows);
        QVERIFY(model.isCut());
        // With 100,000 destinations per source, row 999,999 is source 999,999 / 100,000 = 9 and
        // destination 99,999.
        QCOMPARE(model.data(model.index(999'999, 0), Qt::DisplayRole).toString(),
                 "/f/9 will be copied to /b/99999/9");
        QCOMPARE(model.data(model.index(999'999, 1), Qt::DisplayRole).toString(), "Is File");
        QCOMPARE(model.shownNote(), "Showing the first " + QLocale().toString(1'000'000) + " of " +
                                        QLocale().toString(10'000'000'000LL) + " entries.");

        // The entry after the last shown one moves in when one is removed.
        model.removeAt(0);
        QCOMPARE(model.rowCount(), lists::PlanModel::kMaxShownRows);
        // Old row 1,000,000 moves up: source 10, destination 0.
        QCOMPARE(model.data(model.index(999'999, 0), Qt::DisplayRole).toString(),
                 "/f/10 will be copied to /b/0/10");
        QCOMPARE(model.plan().size(), qsizetype(9'999'999'999));
    }

    void removalsKeepTheViewsInStep_data() {
        QTest::addColumn<int>("maxShown");
        QTest::addColumn<QList<int>>("removals");
        QTest::addColumn<QList<int>>("rowCounts");
        // Two sources x three destinations: six entries.
        QTest::newRow("all shown") << 10 << QList<int>{5, 0, 2} << QList<int>{5, 4, 3};
        // With four shown, the first two removals are refilled from the plan (six to five to four
        // entries, four shown); later removals shrink the view, and the last removes row 0 of an
        // empty plan.
        QTest::newRow("cut, refilled from beyond")
            << 4 << QList<int>{0, 3, 1, 0, 0, 0, 0} << QList<int>{4, 4, 3, 2, 1, 0, 0};
        // Nothing is shown, so the removal reaches the plan only and the views hear nothing.
        QTest::newRow("cut to nothing") << 0 << QList<int>{0} << QList<int>{0};
    }
    void removalsKeepTheViewsInStep() {
        QFETCH(int, maxShown);
        QFETCH(QList<int>, removals);
        QFETCH(QList<int>, rowCounts);
        lists::PlanModel model(nullptr, maxShown);
        // Fails the test whenever the model's signals and counts disagree during the removals.
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.rebuild(numbered("/f/%1", 2, core::kIsFile), {}, numbered("/b/%1/", 3));
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        for (int i = 0; i < removals.size(); ++i) {
            const int before = model.rowCount();
            model.removeAt(removals[i]);
            QCOMPARE(model.rowCount(), rowCounts[i]);
            QCOMPARE(shownTexts(model), planTexts(model.plan(), rowCounts[i]));
            QCOMPARE(model.isCut(), model.plan().size() > rowCounts[i]);
            // A removal the views hear of is one row out; one in when the plan still had more.
            QCOMPARE(removed.size(), removals[i] < before ? 1 : 0);
            QCOMPARE(inserted.size(), before == rowCounts[i] && removed.size() ? 1 : 0);
            removed.clear();
            inserted.clear();
        }
    }

    void summaryCountLineUnderTheView() {
        QWidget window;
        lists::ListsArea area(
            &window, [] { return false; }, QCursor(Qt::ClosedHandCursor));
        // Hidden while the plan fits.
        QVERIFY(area.summaryCutNote->isHidden());
        area.files().setPane(numbered("/f/%1", 100'000, core::kIsFile));
        area.destinations().setPane(numbered("/b/%1/", 100'000));
        area.rebuildPlan();
        QVERIFY(!area.summaryCutNote->isHidden());
        QCOMPARE(area.summaryCutNote->text(), "Showing the first " + QLocale().toString(1'000'000) +
                                                  " of " + QLocale().toString(10'000'000'000LL) +
                                                  " entries.");
        QCOMPARE(area.summaryView->model()->rowCount(), lists::PlanModel::kMaxShownRows);
        QCOMPARE(area.plan().size(), qsizetype(10'000'000'000));

        // Now 100,000 entries, below the cap, so the note hides and every entry is shown.
        area.destinations().setPane(numbered("/b/%1/", 1));
        area.rebuildPlan();
        QVERIFY(area.summaryCutNote->isHidden());
        QCOMPARE(area.summaryView->model()->rowCount(), 100'000);
    }
};

QTEST_MAIN(TestPlanModel)
#include "tst_plan_model.moc"
