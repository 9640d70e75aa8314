/*
 * Tests for buildCopyPlan and CopyPlan: panes of source files, source folders and destinations
 * become plan rows, with every file row before every folder row and each source paired with each
 * destination in turn. Each row is read back as source, target, text and kind tag. The tests also
 * cover removeAt, the CR LF text mirror with its character limit, and textSize. HugeLists feeds in
 * a 100,000 by 100,000 set so that row lookup, removal and the text length can be checked as
 * arithmetic on the row number. Each test builds its own plan, so no state is shared between them.
 */
#include "core/copy_plan.h"

#include <QLocale>
#include <QTest>

using core::Pane;

namespace {

// Wraps a brace list of entries, each a text and a kind string such as "Is File", into a Pane.
// This lets test rows be written inline.
Pane pane(std::initializer_list<core::PaneEntry> entries) {
    Pane p;
    p.entries = entries;
    return p;
}

// Renders every row as its text plus its kind tag in brackets, giving one string list that build()
// and the removal test can compare whole.
QStringList texts(const core::CopyPlan& plan) {
    QStringList out;
    for (qsizetype i = 0; i < plan.size(); ++i)
        out << plan.text(i) + " [" + plan.kindTag(i) + "]";
    return out;
}

// 100,000 source files, two source folders, 100,000 destinations: 10,000,200,000 entries.
struct HugeLists {
    // The side length of both the file list and the destination list. It is squared to get the
    // number of file rows.
    static constexpr qsizetype kSide = 100'000;
    Pane files, folders, destinations;
    HugeLists() {
        files.entries.reserve(kSide);
        destinations.entries.reserve(kSide);
        for (qsizetype i = 0; i < kSide; ++i) {
            files.append(QStringLiteral("/f/%1").arg(i), core::kIsFile);
            destinations.append(QStringLiteral("/b/%1/").arg(i));
        }
        folders.append("/d/0/", core::kIsFolder);
        folders.append("/d/1/", core::kIsFolder);
    }
    // Builds a fresh plan from the four lists. Each caller gets its own plan, so removals in one
    // test do not affect another.
    core::CopyPlan plan() const {
        core::CopyPlan p;
        core::buildCopyPlan(files, folders, destinations, p);
        return p;
    }
};

// This is 100,000 × 100,000 = 10,000,000,000 file rows, which is beyond the 32-bit range. The
// folder rows start at this index.
constexpr qsizetype kFileRows = HugeLists::kSide * HugeLists::kSide;

} // namespace

// Registers Pane as a metatype so that it can be a QTest data column.
Q_DECLARE_METATYPE(core::Pane)

class TestCopyPlan : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void build_data() {
        QTest::addColumn<Pane>("files");
        QTest::addColumn<Pane>("folders");
        QTest::addColumn<Pane>("destinations");
        QTest::addColumn<QStringList>("expected");
        // Two destinations, so each source gives two rows in a row.
        const Pane dests = pane({{"/b1/", ""}, {"/b2/", ""}});
        QTest::newRow("no destinations")
            << pane({{"/t/r.xls", "Is File"}}) << pane({{"/d/p/", "Is Folder"}}) << Pane{}
            << QStringList{};
        // The expected order has sources as the outer loop and destinations as the inner one, with
        // files before folders. A file lands under its own name in the destination, while a
        // folder's target is the destination itself.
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
        // Nothing is deduplicated: 2 sources × 2 destinations give 4 identical rows.
        QTest::newRow("duplicates kept") << pane({{"/t/a", "Is File"}, {"/t/a", "Is File"}})
                                         << Pane{} << pane({{"/b/", ""}, {"/b/", ""}})
                                         << QStringList(4, "/t/a will be copied to /b/a [Is File]");
        // Only the exact string "Is File" tags a row as a file. An empty tag or a lowercase "is
        // file" gives the Is Folder tag, yet the target still gets the file name appended.
        QTest::newRow("untagged file is tagged as folder")
            << pane({{"/t/a", ""}, {"/t/b", "is file"}}) << Pane{} << pane({{"/b/", ""}})
            << QStringList{"/t/a will be copied to /b/a [Is Folder]",
                           "/t/b will be copied to /b/b [Is Folder]"};
        // Both sources map to /b/r. The first one wins, and the second row stays in the plan but
        // its text says it will not be copied and why.
        QTest::newRow("same name from two folders")
            << pane({{"/x/r", "Is File"}, {"/y/r", "Is File"}}) << Pane{} << pane({{"/b/", ""}})
            << QStringList{"/x/r will be copied to /b/r [Is File]",
                           "/y/r will not be copied to /b/r: /x/r is copied to the same name "
                           "[Is File]"};
        QTest::newRow("source without separator")
            << pane({{"report", "Is File"}}) << Pane{} << pane({{"/b/", ""}})
            << QStringList{"report will be copied to /b/report [Is File]"};
        // A separator is added to "/b", so the targets read the same as with "/b/".
        QTest::newRow("destination without trailing separator")
            << pane({{"/t/a", "Is File"}}) << pane({{"/d/p/", "Is Folder"}}) << pane({{"/b", ""}})
            << QStringList{"/t/a will be copied to /b/a [Is File]",
                           "/d/p/ will be copied to /b/ [Is Folder]"};
        QTest::newRow("empty destination stays relative")
            << pane({{"/t/a", "Is File"}}) << Pane{} << pane({{"", ""}})
            << QStringList{"/t/a will be copied to a [Is File]"};
    }
    // Besides the texts, this checks that the plan size is the number of sources times the number
    // of destinations, which is zero when there are no destinations.
    void build() {
        QFETCH(Pane, files);
        QFETCH(Pane, folders);
        QFETCH(Pane, destinations);
        QFETCH(QStringList, expected);
        core::CopyPlan plan;
        core::buildCopyPlan(files, folders, destinations, plan);
        QCOMPARE(texts(plan), expected);
        QCOMPARE(plan.size(), (files.size() + folders.size()) *
                                  (destinations.isEmpty() ? 0 : destinations.size()));
    }

    void sourceAndTargetAreKeptApart() {
        // A path holding the entry's own wording must not confuse where a copy goes.
        core::CopyPlan plan;
        // The target's name is taken from after the source's last separator ("f"), not by parsing
        // the text, so the wording inside the path is harmless.
        core::buildCopyPlan(pane({{"/a will be copied to /x/f", "Is File"}}), {},
                            pane({{"/b/", ""}}), plan);
        QCOMPARE(plan.source(0), "/a will be copied to /x/f");
        QCOMPARE(plan.target(0), "/b/f");
    }

    void textMirrorAndRemoval() {
        core::CopyPlan plan;
        core::buildCopyPlan(pane({{"/t/a", "Is File"}, {"/t/b", "Is File"}}), {},
                            pane({{"/b/", ""}}), plan);
        QCOMPARE(plan.toText(), "/t/a will be copied to /b/a\r\n/t/b will be copied to /b/b\r\n");
        plan.removeAt(0);
        QCOMPARE(plan.toText(), "/t/b will be copied to /b/b\r\n");

        // A rebuild starts from scratch.
        core::buildCopyPlan({}, {}, pane({{"/b/", ""}}), plan);
        QVERIFY(plan.isEmpty());
        QCOMPARE(plan.toText(), QString());
    }

    // Pair i maps to source i / kSide and destination i % kSide. For example, 100,007 gives source
    // 1 and destination 7. An empty list on either side gives no pairs.
    void pairingsFollowFromTheirNumber() {
        const HugeLists l;
        const core::Pairings pairs = core::allPairings(l.files, l.destinations);
        QCOMPARE(pairs.size(), kFileRows);
        QCOMPARE(pairs.at(0).source, 0);
        QCOMPARE(pairs.at(HugeLists::kSide + 7).source, 1);
        QCOMPARE(pairs.at(HugeLists::kSide + 7).destination, 7);
        QCOMPARE(pairs.at(kFileRows - 1).source, HugeLists::kSide - 1);
        QCOMPARE(pairs.at(kFileRows - 1).destination, HugeLists::kSide - 1);
        QVERIFY(core::allPairings(l.files, {}).isEmpty());
        QVERIFY(core::allPairings({}, l.destinations).isEmpty());
    }

    void hugePlanRows_data() {
        QTest::addColumn<qlonglong>("row");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("kind");
        QTest::newRow("first") << 0LL << "/f/0"
                               << "/b/0/0"
                               << "Is File";
        // Row 100,002 is source 1 with destination 2, so /f/1 goes to /b/2/1.
        QTest::newRow("second source") << qlonglong(HugeLists::kSide + 2) << "/f/1"
                                       << "/b/2/1"
                                       << "Is File";
        QTest::newRow("last file") << qlonglong(kFileRows - 1) << "/f/99999"
                                   << "/b/99999/99999"
                                   << "Is File";
        QTest::newRow("first folder") << qlonglong(kFileRows) << "/d/0/"
                                      << "/b/0/"
                                      << "Is Folder";
        // The last row is folder 1 (/d/1/) paired with the last destination, 99,999.
        QTest::newRow("last") << qlonglong(kFileRows + 2 * HugeLists::kSide - 1) << "/d/1/"
                              << "/b/99999/"
                              << "Is Folder";
    }
    void hugePlanRows() {
        QFETCH(qlonglong, row);
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(QString, kind);
        const core::CopyPlan plan = HugeLists().plan();
        QCOMPARE(plan.size(), kFileRows + 2 * HugeLists::kSide);
        QCOMPARE(plan.source(row), source);
        QCOMPARE(plan.target(row), target);
        QCOMPARE(plan.text(row), source + " will be copied to " + target);
        QCOMPARE(plan.kindTag(row), kind);
    }

    void hugePlanRemovals() {
        core::CopyPlan plan = HugeLists().plan();
        const qsizetype size = plan.size();
        // The removals go from the highest index down, so that kFileRows still names the first
        // folder row when it is removed.
        plan.removeAt(size - 1);    // /d/1/ -> /b/99999/
        plan.removeAt(kFileRows);   // /d/0/ -> /b/0/
        plan.removeAt(0);           // /f/0 -> /b/0/0
        plan.removeAt(0);           // /f/0 -> /b/1/0
        plan.removeAt(plan.size()); // past the end: nothing
        plan.removeAt(-1);          // nothing
        QCOMPARE(plan.size(), size - 4);
        QCOMPARE(plan.target(0), "/b/2/0");
        // Two file rows are gone, so the last file row moves from kFileRows - 1 to kFileRows - 3.
        // The next row is /d/0/ with destination 1, since its destination 0 was removed.
        QCOMPARE(plan.target(kFileRows - 3), "/b/99999/99999");
        QCOMPARE(plan.target(kFileRows - 2), "/b/1/");
        QCOMPARE(plan.target(plan.size() - 1), "/b/99998/");
        QCOMPARE(plan.source(plan.size() - 1), "/d/1/");
    }

    void hugePlanTextIsCutShort() {
        core::CopyPlan plan = HugeLists().plan();
        plan.removeAt(1);
        // Lines are "/f/N will be copied to /b/M/N" plus CR LF, and "/d/N/ ... /b/M/" plus CR LF.
        qsizetype digits = 0; // of all the numbers 0 .. 99,999
        for (qsizetype n = 0; n < HugeLists::kSide; ++n)
            digits += QString::number(n).size();
        const qsizetype k = HugeLists::kSide;
        // A file line has 28 fixed characters ("/f/", " will be copied to ", "/b/", "/", CR LF),
        // plus N's digits twice and M's digits once. Summed over all pairs, this gives k²·28 +
        // 2k·digits + k·digits, where digits is 488,890.
        const qsizetype fileText = k * (k * (3 + 19 + 3 + 1 + 2) + 2 * digits) + k * digits;
        // A folder line has 30 fixed characters, because /d/0/ and /d/1/ each carry a one-digit
        // number, plus M's digits, for each of the 2k folder rows.
        const qsizetype folderText = 2 * k * (5 + 19 + 3 + 1 + 2) + 2 * digits;
        const qsizetype total =
            fileText + folderText - qsizetype(QString("/f/0 will be copied to /b/1/0\r\n").size());
        QCOMPARE(plan.textSize(), total);

        // Each line here is 31 characters. Two of them make 62, and a third would pass 80, so the
        // text stops there. The note counts the remaining rows, size - 2, and gives the full
        // length.
        const QString text = plan.toText(80);
        QCOMPARE(text, "/f/0 will be copied to /b/0/0\r\n/f/0 will be copied to /b/2/0\r\n(" +
                           QLocale().toString(plan.size() - 2) +
                           " more entries are left out: the whole text would be " +
                           QLocale().toString(total) + " characters long)\r\n");
    }

    void textMirrorLimit_data() {
        QTest::addColumn<qlonglong>("maxChars");
        QTest::addColumn<QString>("expected");
        const QString whole = "/t/a will be copied to /b/a\r\n/t/b will be copied to /b/b\r\n";
        // Each line is 29 characters, so the whole text is 58. The limit covers only the entry
        // lines: the trailing note is added even past it, as the zero-limit row shows.
        QTest::newRow("fits exactly") << qlonglong(whole.size()) << whole;
        QTest::newRow("one short")
            << qlonglong(whole.size() - 1)
            << "/t/a will be copied to /b/a\r\n(" + QLocale().toString(1) +
                   " more entries are left out: the whole text would be " +
                   QLocale().toString(whole.size()) + " characters long)\r\n";
        QTest::newRow("nothing fits")
            << 0LL
            << "(" + QLocale().toString(2) +
                   " more entries are left out: the whole text would be " +
                   QLocale().toString(whole.size()) + " characters long)\r\n";
    }
    void textMirrorLimit() {
        QFETCH(qlonglong, maxChars);
        QFETCH(QString, expected);
        core::CopyPlan plan;
        core::buildCopyPlan(pane({{"/t/a", "Is File"}, {"/t/b", "Is File"}}), {},
                            pane({{"/b", ""}}), plan);
        QCOMPARE(plan.toText(maxChars), expected);
    }

    // 5 files plus 1 folder give 6 sources, and with 3 destinations that makes 18 rows. The
    // destinations have three forms: a trailing separator, no separator, and empty. Each removal
    // index is valid for the size at that point, and the 18 removals empty the plan. After each
    // step, textSize must still equal the length of toText.
    void removalsMatchAListThatErases() {
        // Rows removed in a scattered order, with the lists' own texts as the yardstick: after
        // each removal the plan must read as the list of texts with that one erased.
        Pane files, folders, destinations;
        for (int i = 0; i < 5; ++i)
            files.append(QStringLiteral("/f/%1").arg(i), core::kIsFile);
        folders.append("/d/", core::kIsFolder);
        destinations.append("/b/0/");
        destinations.append("/b1");
        destinations.append("");
        core::CopyPlan plan;
        core::buildCopyPlan(files, folders, destinations, plan);
        QStringList expected = texts(plan);
        QCOMPARE(expected.size(), 18);
        for (const qsizetype row : {7, 0, 15, 7, 7, 3, 11, 0, 9, 8, 1, 0, 5, 4, 3, 2, 1, 0}) {
            plan.removeAt(row);
            expected.removeAt(row);
            QCOMPARE(texts(plan), expected);
            QCOMPARE(plan.textSize(), plan.toText().size());
        }
        QVERIFY(plan.isEmpty());
    }

    void snapshotOutlivesListChanges() {
        Pane files = pane({{"/t/a", "Is File"}});
        core::CopyPlan plan;
        core::buildCopyPlan(files, {}, pane({{"/b/", ""}}), plan);
        // The plan keeps the source text it was built from, so a later edit to the pane does not
        // show through.
        files.entries[0].text = "/t/changed";
        QCOMPARE(plan.source(0), "/t/a");
    }
};

// Appless main, since CopyPlan needs no application object.
QTEST_APPLESS_MAIN(TestCopyPlan)
#include "tst_copy_plan.moc"
