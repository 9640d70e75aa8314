#include "core/copy_plan.h"

#include <QTest>

using core::Pane;

namespace {

Pane pane(std::initializer_list<core::PaneEntry> entries) {
    Pane p;
    p.entries = entries;
    return p;
}

QStringList texts(const core::CopyPlan& plan) {
    QStringList out;
    for (qsizetype i = 0; i < plan.size(); ++i)
        out << plan.text(i) + " [" + plan.kindTag(i) + "]";
    return out;
}

} // namespace

Q_DECLARE_METATYPE(core::Pane)

class TestCopyPlan : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void build_data() {
        QTest::addColumn<Pane>("files");
        QTest::addColumn<Pane>("folders");
        QTest::addColumn<Pane>("destinations");
        QTest::addColumn<QStringList>("expected");
        const Pane dests = pane({{"/b1/", ""}, {"/b2/", ""}});
        QTest::newRow("no destinations")
            << pane({{"/t/r.xls", "Is File"}}) << pane({{"/d/p/", "Is Folder"}}) << Pane{}
            << QStringList{};
        QTest::newRow("files first, sources outer")
            << pane({{"/t/a.xls", "Is File"}, {"/t/b.xls", "Is File"}})
            << pane({{"/d/p/", "Is Folder"}}) << dests
            << QStringList{"/t/a.xls will be copied to /b1/a.xls [Is File]",
                           "/t/a.xls will be copied to /b2/a.xls [Is File]",
                           "/t/b.xls will be copied to /b1/b.xls [Is File]",
                           "/t/b.xls will be copied to /b2/b.xls [Is File]",
                           "/d/p/ will be copied to /b1/ [Is Folder]",
                           "/d/p/ will be copied to /b2/ [Is Folder]"};
        QTest::newRow("only folders")
            << Pane{} << pane({{"/d/p/", "Is Folder"}}) << pane({{"/b/", ""}})
            << QStringList{"/d/p/ will be copied to /b/ [Is Folder]"};
        QTest::newRow("duplicates kept") << pane({{"/t/a", "Is File"}, {"/t/a", "Is File"}})
                                         << Pane{} << pane({{"/b/", ""}, {"/b/", ""}})
                                         << QStringList(4, "/t/a will be copied to /b/a [Is File]");
        QTest::newRow("untagged file is tagged as folder")
            << pane({{"/t/a", ""}, {"/t/b", "is file"}}) << Pane{} << pane({{"/b/", ""}})
            << QStringList{"/t/a will be copied to /b/a [Is Folder]",
                           "/t/b will be copied to /b/b [Is Folder]"};
        QTest::newRow("same name from two folders")
            << pane({{"/x/r", "Is File"}, {"/y/r", "Is File"}}) << Pane{} << pane({{"/b/", ""}})
            << QStringList{"/x/r will be copied to /b/r [Is File]",
                           "/y/r will be copied to /b/r [Is File]"};
        QTest::newRow("source without separator")
            << pane({{"report", "Is File"}}) << Pane{} << pane({{"/b/", ""}})
            << QStringList{"report will be copied to /b/report [Is File]"};
        QTest::newRow("destination without trailing separator")
            << pane({{"/t/a", "Is File"}}) << pane({{"/d/p/", "Is Folder"}}) << pane({{"/b", ""}})
            << QStringList{"/t/a will be copied to /b/a [Is File]",
                           "/d/p/ will be copied to /b/ [Is Folder]"};
        QTest::newRow("empty destination stays relative")
            << pane({{"/t/a", "Is File"}}) << Pane{} << pane({{"", ""}})
            << QStringList{"/t/a will be copied to a [Is File]"};
    }
    void build() {
        QFETCH(Pane, files);
        QFETCH(Pane, folders);
        QFETCH(Pane, destinations);
        QFETCH(QStringList, expected);
        core::CopyPlan plan;
        core::CorrelateListviewsWrapper(files, folders, destinations, plan);
        QCOMPARE(texts(plan), expected);
        QCOMPARE(plan.size(), (files.size() + folders.size()) *
                                  (destinations.isEmpty() ? 0 : destinations.size()));
    }

    void sourceAndTargetAreKeptApart() {
        // A path holding the entry's own wording must not confuse where a copy goes.
        core::CopyPlan plan;
        core::CorrelateListviewsWrapper(pane({{"/a will be copied to /x/f", "Is File"}}), {},
                                        pane({{"/b/", ""}}), plan);
        QCOMPARE(plan.source(0), "/a will be copied to /x/f");
        QCOMPARE(plan.target(0), "/b/f");
    }

    void textMirrorAndRemoval() {
        core::CopyPlan plan;
        core::CorrelateListviewsWrapper(pane({{"/t/a", "Is File"}, {"/t/b", "Is File"}}), {},
                                        pane({{"/b/", ""}}), plan);
        QCOMPARE(plan.toText(), "/t/a will be copied to /b/a\r\n/t/b will be copied to /b/b\r\n");
        plan.removeAt(0);
        QCOMPARE(plan.toText(), "/t/b will be copied to /b/b\r\n");

        // A rebuild starts from scratch.
        core::CorrelateListviewsWrapper({}, {}, pane({{"/b/", ""}}), plan);
        QVERIFY(plan.isEmpty());
        QCOMPARE(plan.toText(), QString());
    }

    void snapshotOutlivesListChanges() {
        Pane files = pane({{"/t/a", "Is File"}});
        core::CopyPlan plan;
        core::CorrelateListviewsWrapper(files, {}, pane({{"/b/", ""}}), plan);
        files.entries[0].text = "/t/changed";
        QCOMPARE(plan.source(0), "/t/a");
    }
};

QTEST_APPLESS_MAIN(TestCopyPlan)
#include "tst_copy_plan.moc"
