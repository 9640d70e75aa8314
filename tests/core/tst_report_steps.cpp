#include "core/report_steps.h"

#include <QTest>

class TestReportSteps : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The check the other layers' tables rely on finds a number given to two steps, and finds
    // none in a table that gives each step its own.
    void aSharedNumberIsFound() {
        enum class Made { First, Second, Third, Count };
        constexpr auto shared =
            core::stepTable<Made>({{Made::First, 4}, {Made::Second, 7}, {Made::Third, 4}});
        QCOMPARE(shared.sharedNumber(), 4);
        constexpr auto own =
            core::stepTable<Made>({{Made::First, 4}, {Made::Second, 7}, {Made::Third, 5}});
        QCOMPARE(own.sharedNumber(), 0);
        QCOMPARE(own[Made::Third], 5);
        QVERIFY(own.listsEachStepInOrder());
        constexpr auto outOfOrder =
            core::stepTable<Made>({{Made::Second, 4}, {Made::First, 7}, {Made::Third, 5}});
        QVERIFY(!outOfOrder.listsEachStepInOrder());
        constexpr auto short_ = core::stepTable<Made>({{Made::First, 4}, {Made::Second, 7}});
        QVERIFY(!short_.listsEachStepInOrder());
    }

    void theFolderWalkNumbersEachStepOnce() {
        QCOMPARE(core::kFolderWalkSteps.sharedNumber(), 0);
        QCOMPARE(core::kFolderWalkSteps[core::FolderWalkStep::ListFolder], 20);
    }
};

QTEST_APPLESS_MAIN(TestReportSteps)
#include "tst_report_steps.moc"
