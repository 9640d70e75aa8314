/*
 * Checks the path queries, folder listing and forced deletion of the core file system layer
 * against real trees built in a TempDir. Data-driven slots pair each path shape with the answers
 * IsExistingFile, IsExistingFolder and PathExists must give. Listing slots compare
 * ListFilesInFolder, regularFileNames and filesAndLinks with lists built by hand. Links and named
 * pipes are made only where the platform allows. Each data function adds its link rows under the
 * same testing::linksCanBeMade() check that its slot uses to make the links, so the rows and the
 * tree stay in step.
 */
#include "core/file_system.h"
#include "tests/support/temp_dir.h"

#include <QFile>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using testing::TempDir;

class TestFileSystem : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void existenceTests_data() {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<bool>("isFile");
        QTest::addColumn<bool>("isFolder");
        QTest::addColumn<bool>("exists");
        // Each row gives the answers expected from IsExistingFile, IsExistingFolder and
        // PathExists, in that order.
        QTest::newRow("file") << "a.txt" << true << false << true;
        QTest::newRow("folder") << "sub" << false << true << true;
        QTest::newRow("folder, trailing separator") << "sub/" << false << true << true;
        // A separator after a file name names nothing, so all three answers are false, unlike the
        // folder row above, where the separator is accepted.
        QTest::newRow("file, trailing separator") << "a.txt/" << false << false << false;
        QTest::newRow("missing") << "nope.txt" << false << false << false;
        // Wildcards are not expanded: '*.txt' is looked up as a literal name, and no such entry
        // exists even though a.txt does.
        QTest::newRow("wildcard") << "*.txt" << false << false << false;
        if (testing::linksCanBeMade()) {
            // Links are followed: a link to a file answers as a file, and a link whose target is
            // missing answers false to all three, PathExists included.
            QTest::newRow("link to file") << "link-file" << true << false << true;
            QTest::newRow("link to folder") << "link-dir" << false << true << true;
            QTest::newRow("dangling link") << "dangling" << false << false << false;
        }
#ifndef Q_OS_WIN // Windows has no named pipes in its folders
        // A pipe exists but is neither a file nor a folder, so only PathExists is true.
        QTest::newRow("pipe") << "pipe" << false << false << true;
#endif
    }
    void existenceTests() {
        QFETCH(QString, relative);
        QFETCH(bool, isFile);
        QFETCH(bool, isFolder);
        QFETCH(bool, exists);
        // Every row builds the whole tree afresh, so each row sees the same entries whatever its
        // relative path.
        TempDir tmp;
        tmp.write("a.txt", "a");
        tmp.mkdir("sub");
        if (testing::linksCanBeMade()) {
            QVERIFY(testing::makeLink(tmp.path("a.txt"), tmp.path("link-file")));
            QVERIFY(testing::makeLink(tmp.path("sub"), tmp.path("link-dir")));
            // The target 'gone' is never created, which is what leaves 'dangling' without a
            // target.
            QVERIFY(testing::makeLink(tmp.path("gone"), tmp.path("dangling")));
        }
#ifndef Q_OS_WIN
        // mkfifo must return 0, so a failed pipe fails the row instead of letting the pipe row
        // check a missing path.
        QCOMPARE(::mkfifo(QFile::encodeName(tmp.path("pipe")).constData(), 0600), 0);
#endif

        const QString path = tmp.path(relative);
        QCOMPARE(core::IsExistingFile(path), isFile);
        QCOMPARE(core::IsExistingFolder(path), isFolder);
        QCOMPARE(core::PathExists(path), exists);
    }

    void emptyPathIsNothing() {
        QVERIFY(!core::IsExistingFile(""));
        QVERIFY(!core::IsExistingFolder(""));
        QVERIFY(!core::PathExists(""));
        // An empty path is not treated as a file that is already gone: ForceDeleteFile answers
        // false here, while for a deleted file it answers true.
        QVERIFY(!core::ForceDeleteFile(""));
    }

    void listFilesInFolder() {
        TempDir tmp;
        tmp.write("b.txt", "b");
        tmp.write("A.doc", "a");
        tmp.write(".hidden", "h");
        tmp.write("c", "c");
        tmp.write("sub/inner.txt", "i");
        // Read once, so the links made and the expected lists below follow the same answer.
        const bool links = testing::linksCanBeMade();
        if (links) {
            QVERIFY(testing::makeLink(tmp.path("b.txt"), tmp.path("link.txt")));
            QVERIFY(testing::makeLink(tmp.path("sub"), tmp.path("linkdir")));
        }
#ifndef Q_OS_WIN
        QCOMPARE(::mkfifo(QFile::encodeName(tmp.path("pipe")).constData(), 0600), 0);
#endif

        // Files only (links to files count), hidden ones too, sorted by name ignoring case.
        QStringList all{".hidden", "A.doc", "b.txt", "c"};
        QStringList texts{"b.txt"};
        if (links) {
            all << "link.txt";
            texts << "link.txt";
        }
        // 'c' has no dot yet matches '*.*'. The pipe and the link to a folder are left out, and
        // the link to b.txt is listed. The order ignoring case is .hidden, A.doc, b.txt, c,
        // link.txt.
        QCOMPARE(core::ListFilesInFolder(tmp.path(), "*.*"), all);
        // A trailing separator on the folder gives the same listing.
        QCOMPARE(core::ListFilesInFolder(tmp.path() + "/", "*.*"), all);
        // The pattern matches whatever the case: '*.TXT' finds b.txt and its link.
        QCOMPARE(core::ListFilesInFolder(tmp.path(), "*.TXT"), texts);
        // The listing is not recursive: sub/inner.txt appears only when sub itself is listed.
        QCOMPARE(core::ListFilesInFolder(tmp.path("sub"), "*.*"), QStringList{"inner.txt"});

        tmp.mkdir("only-folders/x");
        // A folder holding only a folder, a missing folder and a path to a file each give an empty
        // list, not an error.
        QVERIFY(core::ListFilesInFolder(tmp.path("only-folders"), "*.*").isEmpty());
        QVERIFY(core::ListFilesInFolder(tmp.path("missing"), "*.*").isEmpty());
        QVERIFY(core::ListFilesInFolder(tmp.path("b.txt"), "*.*").isEmpty());
    }

    // Listings are sorted by lessByName, then by bytes, whether the names are all ASCII (sorted
    // as bytes) or not (sorted as text).
    void listingOrderIsByName_data() {
        QTest::addColumn<QStringList>("names");
        const QStringList ascii{"a_b", "A-b", "ab",  "AB",  "Ab",  "a",  "B", "_x", "~y",
                                "Z1",  "z0",  "a.b", "a b", "[c]", "@d", "9", "10"};
        QTest::newRow("ASCII") << ascii;
        // Adding one non-ASCII name makes the whole list take the text path named above.
        QTest::newRow("with one of other letters") << ascii + QStringList{"\u00e9t\u00e9"};
    }
    void listingOrderIsByName() {
        QFETCH(QStringList, names);
#ifdef Q_OS_WIN
        // Names that differ only in case are one name on Windows: the first of them is made.
        QStringList distinct;
        for (const QString& n : names) {
            if (!distinct.contains(n, Qt::CaseInsensitive))
                distinct << n;
        }
        // The expectation is built from these names only, so it matches the one entry Windows
        // keeps for each.
        names = distinct;
#endif
        TempDir tmp;
        for (const QString& n : names)
            tmp.write(n, "x");
        QStringList expected = names;
        // The expected order comes from the same lessByName the listing is meant to use, so the
        // test checks that regularFileNames applies it to the names on disk.
        std::sort(expected.begin(), expected.end(), [](const QString& a, const QString& b) {
            return core::lessByName(a, b) ||
                   (a == b && QFile::encodeName(a) < QFile::encodeName(b));
        });
        // regularFileNames takes and returns raw encoded bytes. An empty optional is what a
        // missing folder gives.
        const auto raw = core::regularFileNames(QFile::encodeName(tmp.path()));
        QVERIFY(raw);
        QStringList listed;
        for (const QByteArray& n : *raw)
            listed << QFile::decodeName(n);
        QCOMPARE(listed, expected);
    }

    void listingKeepsEachEntrysNameAndKind() {
        TESTING_SKIP_WITHOUT_LINKS();
        TempDir tmp;
        // 255 single-byte characters make a 255-byte name. It sorts last because 'n' comes after
        // 'c'.
        const QString longest(255, QLatin1Char('n'));
        tmp.write(longest, "x");
        tmp.write("b.txt", "x");
        tmp.mkdir("folder");
        QVERIFY(testing::makeLink(tmp.path("b.txt"), tmp.path("a-link")));
        // The target 'nowhere' is never made, so this entry is a dangling link.
        QVERIFY(testing::makeLink(tmp.path("nowhere"), tmp.path("c-dangling")));

        const auto listing = core::filesAndLinks(QFile::encodeName(tmp.path()));
        QVERIFY(listing);
        QStringList got;
        // Each entry is shown as its name, with '@' added when isLink is set. name(i) is turned
        // into bytes with toByteArray before decoding.
        for (std::size_t i = 0; i < listing->size(); ++i)
            got << QFile::decodeName(listing->name(i).toByteArray()) +
                       (listing->isLink(i) ? "@" : "");
        // The folder is absent, both links are present and marked (the dangling one too), and the
        // entries are in name order.
        QCOMPARE(got, (QStringList{"a-link@", "b.txt", "c-dangling@", longest}));
    }

    void rawNamesKeepBytesQStringCannotCarry() {
#ifdef Q_OS_WIN
        QSKIP("Windows names are UTF-16: there are no bytes a QString cannot carry");
#else
        TempDir tmp;
        // The name is built as raw bytes and created with creat, so it reaches the disk without
        // passing through QString.
        const QByteArray raw = QFile::encodeName(tmp.path()) + "/caf\xe9.txt";
        const int fd = ::creat(raw.constData(), 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
        tmp.write("plain.txt", "p");

        // Both entries come back, the raw name byte for byte.
        const auto names = core::regularFileNames(QFile::encodeName(tmp.path()));
        QVERIFY(names.has_value());
        QCOMPARE(names->size(), size_t(2));
        QVERIFY(std::find(names->begin(), names->end(), QByteArray("caf\xe9.txt")) != names->end());
        // A missing folder gives no value at all, which is not the same as an empty list of names.
        QVERIFY(!core::regularFileNames(QFile::encodeName(tmp.path("missing"))).has_value());
#endif
    }

    void forceDeleteFile() {
        TempDir tmp;
        const QString file = tmp.write("ro.txt", "x");
        // The file is made read-only for its owner first, so the deletion must succeed despite
        // that.
        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner));
        QVERIFY(core::ForceDeleteFile(file));
        QVERIFY(!core::PathExists(file));
        // A file that is already gone counts as deleted.
        QVERIFY(core::ForceDeleteFile(file)); // already gone
        const QString folder = tmp.mkdir("keep");
        // A folder is refused and left in place.
        QVERIFY(!core::ForceDeleteFile(folder));
        QVERIFY(core::IsExistingFolder(folder));
    }
};

// Runs the test object without a QApplication, since nothing here needs one.
QTEST_APPLESS_MAIN(TestFileSystem)
#include "tst_file_system.moc"
