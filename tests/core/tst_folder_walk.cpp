/*
 * Checks the folder walk and the helpers built on it. appendSubfolders extends a list of folder
 * paths level by level, and filesInTree gathers the files of a whole tree. FileAttributes,
 * HasBadNameChars and listFileLines are each checked on their own. Trees are made in a TempDir,
 * and results are compared after relative() strips the temporary root, so the expected lists read
 * as '/root/...'. The unreadable-folder case runs its walk through the named child work listed in
 * kChildWorks, so that it can run as another user.
 */
#include "core/file_system.h"
#include "core/folder_walk.h"
#include "core/list_file.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

#include <QFile>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using testing::TempDir;

namespace {

// Strips root from the front of each path that starts with it. Other paths stay whole, so an
// unexpected path shows in full when a compare fails.
QStringList relative(const QStringList& paths, const QString& root) {
    QStringList out;
    for (const QString& p : paths)
        out << (p.startsWith(root) ? p.mid(root.size()) : p);
    return out;
}

#ifndef Q_OS_WIN
// A child work: walks args[0]/root/ as an unprivileged user; 0 when only the readable
// folders came out.
int walkAsNobody(const QStringList& args) {
    // When running as root, the group is dropped before the user, because after setuid the process
    // could no longer change its group. Exit code 3 marks a failed drop, kept apart from a wrong
    // listing (1).
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
        return 3;
    const QString& top = args[0];
    QStringList set{top + "/root/"};
    core::appendSubfolders(set, true);
    // root/shut and its child y must be absent, since this user can enter shut but not list it.
    return relative(set, top) == QStringList{"/root/", "/root/open/", "/root/open/x/"} ? 0 : 1;
}

// Maps the name given to runInChild to the function the child runs.
const testing::ChildWork kChildWorks[] = {{"walk-as-nobody", walkAsNobody}};
#endif

} // namespace

class TestFolderWalk : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void levelByLevel() {
        TempDir t;
        t.mkdir("root/B/B1");
        t.mkdir("root/A/A1/A11");
        t.mkdir("root/a2");
        t.write("root/A/file.txt", "not a folder");
        // The seed path ends with a separator, and every folder appended ends with one too.
        QStringList set{t.path("root/")};
        core::appendSubfolders(set, true);
        // The walk is breadth-first: the seed, then root's folders in name order ignoring case (A,
        // a2, B), then the next level (A1, B1), then A11. root/A/file.txt is not a folder and
        // never appears.
        QCOMPARE(relative(set, t.path()),
                 (QStringList{"/root/", "/root/A/", "/root/a2/", "/root/B/", "/root/A/A1/",
                              "/root/B/B1/", "/root/A/A1/A11/"}));
        QStringList one{t.path("root/")};
        // With recursion off, only root's direct folders are appended: 1 seed + 3 = 4.
        core::appendSubfolders(one, false);
        QCOMPARE(one.size(), 4);
    }

    void aLinkBackUpTheTreeEnds() {
        TESTING_SKIP_WITHOUT_LINKS();
        TempDir t;
        t.mkdir("root/A/A1");
        // 'loop' leads back to root and 'up' back to A, each an ancestor of the folder it sits in.
        QVERIFY(testing::makeLink(t.path("root"), t.path("root/A/loop")));
        QVERIFY(testing::makeLink(t.path("root/A"), t.path("root/A/A1/up")));
        int yields = 0;
        QStringList set{t.path("root/")};
        // The first callback is counted; it only has to have run at least once during the walk.
        core::appendSubfolders(set, true, {[&] { ++yields; }, {}});
        // Neither link is appended, and the walk still ends.
        QCOMPARE(relative(set, t.path()), (QStringList{"/root/", "/root/A/", "/root/A/A1/"}));
        QVERIFY(yields > 0);
    }

    // A second way into a folder that is not on the way down (a link to a sibling) is walked
    // like any folder: its folders and files come twice, the second time under the link's name.
    void aSecondWayIntoAFolderIsWalkedAgain() {
        TESTING_SKIP_WITHOUT_LINKS();
        TempDir t;
        t.write("root/A/A1/f.txt", "f");
        t.mkdir("root/B");
        QVERIFY(testing::makeLink(t.path("root/A"), t.path("root/B/toA")));
        QVERIFY(testing::makeLink(t.path("root/A"), t.path("root/sameA")));
        QStringList set{t.path("root/")};
        core::appendSubfolders(set, true);
        // Level one is A, B, sameA; level two is A/A1, B/toA, sameA/A1; level three is B/toA/A1.
        // The link to A inside B is walked, because A is not an ancestor of B.
        QCOMPARE(relative(set, t.path()),
                 (QStringList{"/root/", "/root/A/", "/root/B/", "/root/sameA/", "/root/A/A1/",
                              "/root/B/toA/", "/root/sameA/A1/", "/root/B/toA/A1/"}));
        // The one file is listed once for each way into it, in the walk's order of folders.
        QCOMPARE(relative(core::filesInTree(t.path("root"), "*.*"), t.path()),
                 (QStringList{"/root/A/A1/f.txt", "/root/sameA/A1/f.txt", "/root/B/toA/A1/f.txt"}));
    }

    // The loop guard follows each way down on its own, also when a level is read by two
    // threads: a wide level of links into one folder, each holding a link back up.
    void wideLevelsOfLinks() {
        TESTING_SKIP_WITHOUT_LINKS();
        TempDir t;
        t.mkdir("root/shared/inner");
        // Every l-link reaches inner, which holds a link back to root, an ancestor on each of
        // those ways down.
        QVERIFY(testing::makeLink(t.path("root"), t.path("root/shared/inner/up")));
        for (int i = 0; i < 100; ++i)
            QVERIFY(testing::makeLink(t.path("root/shared"),
                                      t.path(QString("root/l%1").arg(i, 3, 10, QChar('0')))));
        QStringList set{t.path("root/")};
        core::appendSubfolders(set, true);
        // The set holds root, then shared and the 100 links (101), then inner under each of them
        // (101). No 'up' is appended under any of them.
        QCOMPARE(set.size(), 1 + 101 + 101);
        QCOMPARE(set.count(t.path("root/l042/inner/")), 1);
        // The guard judges l042/inner/up against its own way down, through l042, and still finds
        // root above it.
        QVERIFY(!set.contains(t.path("root/l042/inner/up/")));
    }

    void unusableNamesAndMissingFoldersAreLeftOut() {
#ifdef Q_OS_WIN
        QSKIP("Windows allows no control characters in names, and its names are UTF-16: no "
              "undecodable bytes");
#else
        TempDir t;
        t.mkdir("root/good/inner");
        // A control character makes the folder name unusable, so the folder and its inner folder
        // must be left out.
        t.mkdir(QString("root/ctrl\x01name/inner"));
        // Made with raw bytes so that the name never passes through QString. This folder is left
        // out as well.
        QVERIFY(::mkdir((QFile::encodeName(t.path("root")) + "/caf\xe9").constData(), 0755) == 0);
        // The missing seed stays in the set where it was put but adds no folders.
        QStringList set{t.path("root/"), t.path("missing/")};
        core::appendSubfolders(set, true);
        QCOMPARE(relative(set, t.path()),
                 (QStringList{"/root/", "/missing/", "/root/good/", "/root/good/inner/"}));
        ::rmdir((QFile::encodeName(t.path("root")) + "/caf\xe9").constData());
#endif
    }

    void unreadableFolderIsDropped() {
#ifdef Q_OS_WIN
        QSKIP("folders are made unreadable by POSIX permissions and another user: Linux only");
#else
        // Root reads everything, so the walk runs as an unprivileged user in a child.
        TempDir t;
        t.mkdir("root/open/x");
        t.mkdir("root/shut/y");
        // Gives the parent folders and root/open the permissions the unprivileged child needs to
        // get into them.
        for (const QString& p : {t.path(), t.path("root"), t.path("root/open")})
            QVERIFY(QFile::setPermissions(p, QFile::Permissions(0x7755)));
        // shut keeps only execute rights, so it can be entered but not listed.
        QVERIFY(QFile::setPermissions(t.path("root/shut"), QFile::ExeOwner | QFile::ExeOther));
        // Exit 0 from the child means the walk returned exactly root and the open branch.
        QCOMPARE(testing::runInChild("walk-as-nobody", {t.path()}), 0);
        // Widens shut's permissions again once the child has finished.
        QFile::setPermissions(t.path("root/shut"), QFile::Permissions(0x7700));
#endif
    }

    void attributes_data() {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<int>("attributes");
        // The rows follow one scheme. A plain file gives 32, a dot-named one adds 2 (34), and
        // read-only adds 1 more (35). A folder gives 16, and the link to a folder adds 1024 to it
        // (1040).
        QTest::newRow("file") << "f.txt" << 32;
        QTest::newRow("hidden file") << ".h" << 34;
        QTest::newRow("hidden read-only file") << ".ro" << 35;
        QTest::newRow("folder") << "dir" << 16;
        QTest::newRow("hidden folder") << ".dir" << 18;
        if (testing::linksCanBeMade())
            QTest::newRow("link to folder") << "link" << 1040;
        // A missing path gives no value, shown here as -1 through value_or.
        QTest::newRow("missing") << "nope" << -1;
    }
    void attributes() {
        QFETCH(QString, relative);
        QFETCH(int, attributes);
        TempDir t;
        t.write("f.txt", "x");
        t.write(".h", "x");
        t.write(".ro", "x");
        QVERIFY(QFile::setPermissions(t.path(".ro"), QFile::ReadOwner));
        t.mkdir("dir");
        t.mkdir(".dir");
        if (testing::linksCanBeMade())
            QVERIFY(testing::makeLink(t.path("dir"), t.path("link")));
        QCOMPARE(core::FileAttributes(t.path(relative)).value_or(-1), attributes);
    }

    // What "Add All Files In Folder" and a folder drop take from a tree.
    void filesOfAFolderTree() {
        TempDir t;
        t.write("root/a.txt", "a");
        // '~a.tmp' never appears in the results below, so it is expected to be skipped.
        t.write("root/~a.tmp", "lock");
        t.write("root/.hidden", "skipped: hidden + archive");
        t.write("root/.kept", "kept: hidden + archive + read-only");
        QVERIFY(QFile::setPermissions(t.path("root/.kept"), QFile::ReadOwner));
        t.write("root/b.doc", "b");
        t.write("root/S/c.txt", "c");
        t.write("root/S/.h.txt", "skipped: hidden + archive");
        // Root's files come first, sorted ignoring case, then those of S. A hidden file is left
        // out unless it is also read-only, as .kept is.
        QCOMPARE(relative(core::filesInTree(t.path("root"), "*.*"), t.path()),
                 (QStringList{"/root/.kept", "/root/a.txt", "/root/b.doc", "/root/S/c.txt"}));
        // The pattern also filters files found in subfolders, and the hidden .h.txt stays out even
        // though it matches.
        QCOMPARE(relative(core::filesInTree(t.path("root"), "*.txt"), t.path()),
                 (QStringList{"/root/a.txt", "/root/S/c.txt"}));
    }

    // Names as long as the file system allows (NAME_MAX bytes), counted in bytes, not
    // characters; a tree of such names is walked and its files are listed like any other.
    void longestNames_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("254 bytes") << QString(254, 'f');
        QTest::newRow("255 bytes") << QString(255, 'f');
        // 127 × 2 + 1 = 255 bytes, while the QString holds 128 characters.
        QTest::newRow("255 bytes, 128 characters")
            << QString(127, QChar(0xe9)) + "f"; // "é" is two bytes in UTF-8
    }
    void longestNames() {
        QFETCH(QString, name);
        // Guards the data itself: each name must fit in 255 bytes once encoded.
        QCOMPARE(QFile::encodeName(name).size() <= 255, true);
        // Differs from name only in its last character, so it has the same length.
        const QString other = name.chopped(1) + "x"; // a file name of the same length
        TempDir t;
        const QString folder = t.mkdir("root/" + name);
        // Makes a file three levels of 'name' deep, creating the second-level folder with it.
        t.write("root/" + name + "/" + name + "/" + name, "deep");
        t.write("root/" + name + "/" + other, "x");
        QStringList set{t.path("root/")};
        core::appendSubfolders(set, true);
        QCOMPARE(relative(set, t.path()), (QStringList{"/root/", "/root/" + name + "/",
                                                       "/root/" + name + "/" + name + "/"}));
        // Files of root/name come before those of the deeper folder, following the walk's levels.
        QCOMPARE(relative(core::filesInTree(t.path("root"), "*.*"), t.path()),
                 (QStringList{"/root/" + name + "/" + other,
                              "/root/" + name + "/" + name + "/" + name}));
        QCOMPARE(core::ListFilesInFolder(folder + "/" + name, "*.*"), QStringList{name});
    }

    void badNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("bad");
        QTest::newRow("plain") << "report.xls" << false;
        QTest::newRow("accents") << QString::fromUtf8("caf\xc3\xa9") << false;
        QTest::newRow("question mark") << "why?" << false;
        // Control characters, C0 such as tab or C1 such as U+0085, mark a name as bad, and so does
        // the replacement character. A question mark and accented letters do not.
        QTest::newRow("tab") << "a\tb" << true;
        QTest::newRow("C1 control") << QString("a") + QChar(0x85) << true;
        QTest::newRow("undecodable") << QString("a") + QChar::ReplacementCharacter << true;
    }
    void badNames() {
        QFETCH(QString, name);
        QFETCH(bool, bad);
        QCOMPARE(core::HasBadNameChars(name), bad);
    }

    void listFileLines_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("lines");
        // Each of CR LF, CR and LF ends a line, and a break at the very end adds no empty line
        // after it.
        QTest::newRow("CR LF") << QByteArray("/a\r\n/b\r\n") << QStringList{"/a", "/b"};
        QTest::newRow("CR alone") << QByteArray("/a\r/b\r") << QStringList{"/a", "/b"};
        QTest::newRow("LF alone") << QByteArray("/a\n/b\n") << QStringList{"/a", "/b"};
        QTest::newRow("LF alone, blank line inside")
            << QByteArray("/a\n\n/b\n") << QStringList{"/a", "", "/b"};
        QTest::newRow("LF alone, blank last line") << QByteArray("/a\n\n") << QStringList{"/a", ""};
        // A lone line feed is one empty line, not none.
        QTest::newRow("one line feed") << QByteArray("\n") << QStringList{""};
        QTest::newRow("CR LF, then a blank line")
            << QByteArray("/a\r\n\n") << QStringList{"/a", ""};
        // LF followed by CR counts as two breaks, not one pair, so a blank line follows /a.
        QTest::newRow("LF, then CR") << QByteArray("/a\n\r") << QStringList{"/a", ""};
        // A last line without a break is still kept.
        QTest::newRow("no final break") << QByteArray("/a\r\n/b") << QStringList{"/a", "/b"};
        QTest::newRow("blank line kept")
            << QByteArray("/a\r\n\r\n/b") << QStringList{"/a", "", "/b"};
        QTest::newRow("mixed") << QByteArray("/a\n/b\r\n/c\r/d")
                               << QStringList{"/a", "/b", "/c", "/d"};
        QTest::newRow("spaces kept") << QByteArray(" /a \r\n") << QStringList{" /a "};
        // A UTF-8 byte-order mark is not stripped: it arrives as U+FEFF at the start of the first
        // line.
        QTest::newRow("byte-order mark kept")
            << QByteArray("\xef\xbb\xbf/a") << QStringList{QString(QChar(0xfeff)) + "/a"};
        // No bytes give no lines.
        QTest::newRow("empty") << QByteArray() << QStringList{};
    }
    void listFileLines() {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, lines);
        QCOMPARE(core::listFileLines(content), lines);
    }

    void aMillionLines() {
        QByteArray content;
        // Each line is 9 bytes, 9,000,000 bytes in all, and each CR LF ends exactly one line.
        for (int i = 0; i < 1000000; ++i)
            content += "/data/f\r\n";
        QCOMPARE(core::listFileLines(content).size(), 1000000);
        // 4096 zero bytes hold no break, so they come back as a single line.
        QCOMPARE(core::listFileLines(QByteArray(4096, '\0')).size(), 1); // binary: one odd line
    }
};

// Passes kChildWorks to the test main so that 'walk-as-nobody' can be started by name.
TESTING_MAIN_WITH_CHILD_WORKS(TestFolderWalk, kChildWorks)
#include "tst_folder_walk.moc"
