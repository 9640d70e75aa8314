/*
 * Exercises the settings store end to end. Each test points XDG_CONFIG_HOME at a temporary folder,
 * so SettingsStore resolves its file there, and init empties that folder so no test sees another's
 * file. Most tests open a store, write through WriteSetting, then open a second store to check
 * what reached disk, covering missing, damaged, oversized, unreadable and non-regular files, a
 * blocking lock path and an unwritable folder. Other tests compare the store's own text reader and
 * writer with QSettings byte for byte, and check the escaped list format built by listValue and
 * parsed by paneFromListValue. One test runs its checks in a child process registered by name at
 * the bottom.
 */
#include "core/app_error.h"
#include "store/settings_file.h"
#include "store/settings_store.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using core::Pane;
using store::SettingsStore;
using testing::TempDir;

// Lets Pane travel through QTest data columns and QFETCH, which the list-value tests need.
Q_DECLARE_METATYPE(core::Pane)

namespace {

// Builds a Pane from braced entries so data rows can write pane({{text, kind}, ...}) inline.
Pane pane(std::initializer_list<core::PaneEntry> entries) {
    Pane p;
    p.entries = entries;
    return p;
}

// A value QSettings would decode into a list holding a list holding ... `depth` deep.
QByteArray nestedVariant(int depth) {
    QByteArray v = "@Variant(";
    for (int i = 0; i < depth; ++i)
        v += "\\0\\0\\0\\t\\0\\0\\0\\x1"; // a variant list of one
    // Appends the innermost element and the closing parenthesis; with depth 30000 the reader faces
    // that many nested lists and must report the value as a problem rather than follow it.
    return v + "\\0\\0\\0\\x2\\0\\0\\0\\x5)";
}

// The text placed between an entry and its kind in source lists, as it appears in the expected
// strings below.
const QString kSeparator = QStringLiteral("||MySeparator123||");

// A child work: opens the store as an unprivileged user, both ways; 0 when each says it cannot
// read the file args[0], gives defaults and refuses to write.
int openStoreAsNobody(const QStringList& args) {
    // The group is changed before the user because once the process is no longer root, setgid
    // would fail. A failed switch returns 3, which is distinct from the 1 returned for a failed
    // check.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
        return 3;
    int failed = 0;
    // Both modes must behave alike, so any single failing check in either mode makes the child
    // return 1.
    for (const auto mode : {SettingsStore::Mode::ReadOnly, SettingsStore::Mode::ReadWrite}) {
        SettingsStore store(mode);
        // Matching "ermission denied" accepts either capitalisation of the first letter. The
        // problem text must also name the file, the store must not claim the file is missing, and
        // a read must fall back to the default.
        failed += !store.openProblem().contains(args[0]) ||
                  !store.openProblem().contains("ermission denied") || store.missing() ||
                  store.ReadSetting(store::key::kText1, "d") != "d";
        // Reaching the increment means the write did not throw AppException, which counts as a
        // failure; the file must stay untouched.
        try {
            store.WriteSetting(store::key::kText1, "1");
            ++failed;
        } catch (const core::AppException&) {
        }
    }
    return failed == 0 ? 0 : 1;
}

// Registers the child work under the name that unreadableFileIsReported passes to runInChild.
const testing::ChildWork kChildWorks[] = {{"open-store-as-nobody", openStoreAsNobody}};

} // namespace

// Shared fixture: config_ is the temporary folder that serves as the configuration home for the
// whole run, and every test works inside it.
class TestSettingsStore : public QObject {
    Q_OBJECT

    TempDir config_;

    // Where SettingsStore is expected to place its file, as readsDefaultsAndStoredTexts confirms
    // through fileName().
    QString configFile() const { return config_.path("Quillmere/Replicanto.conf"); }

private Q_SLOTS:
    // Set once before any store is created, so every SettingsStore in the run resolves its file
    // inside config_.
    void initTestCase() { qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit()); }
    void init() {
        // First removes a plain file of that name, as left by unwritableStoreIsAnError, then any
        // folder, then recreates an empty settings folder so each test starts without a file.
        QFile::remove(config_.path("Quillmere"));
        QDir(config_.path("Quillmere")).removeRecursively();
        QDir().mkpath(config_.path("Quillmere"));
    }

    // The inner scope destroys the first store before the second opens, so the second reads only
    // what reached disk.
    void readsDefaultsAndStoredTexts() {
        {
            SettingsStore store;
            QCOMPARE(store.fileName(), configFile());
            QCOMPARE(store.ReadSetting(store::key::kText3, "5"), "5");
            store.WriteSetting(store::key::kWeeklyTime, "10:15:00 AM");
            // An empty value is written on purpose to check below that it is kept distinct from an
            // absent one.
            store.WriteSetting(store::key::kText1, "");
            store.WriteSetting(store::key::kSourceFiles, "a;b||MySeparator123||Is File;");
        }
        SettingsStore store;
        QCOMPARE(store.ReadSetting(store::key::kWeeklyTime, "x"), "10:15:00 AM");
        // Stored empty is not missing.
        QCOMPARE(store.ReadSetting(store::key::kText1, "0"), "");
        QCOMPARE(store.ReadSetting(store::key::kSourceFiles), "a;b||MySeparator123||Is File;");
        // A readable file is never set aside.
        QVERIFY(store.setAsideFile().isEmpty());
    }

    // Neither mode treats an absent file as a problem. The file appears only after a ReadWrite
    // store writes, and only then does a ReadOnly store stop reporting it missing.
    void missingStoreIsNoProblem() {
        for (const auto mode : {SettingsStore::Mode::ReadOnly, SettingsStore::Mode::ReadWrite}) {
            const SettingsStore store(mode);
            QVERIFY(store.missing());
            QCOMPARE(store.openProblem(), QString());
            QCOMPARE(store.ReadSetting(store::key::kText1, "d"), "d");
        }
        {
            SettingsStore store;
            store.WriteSetting(store::key::kText1, "1");
        }
        const SettingsStore store(SettingsStore::Mode::ReadOnly);
        QVERIFY(!store.missing());
        QCOMPARE(store.ReadSetting(store::key::kText1, "d"), "1");
    }

    // The file is exactly what QSettings writes, and what QSettings writes reads back.
    void fileFormatIsQSettingsOwn_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << "10:15:00 AM";
        QTest::newRow("empty") << "";
        QTest::newRow("blanks around") << "  a  ";
        QTest::newRow("list marks") << "a;b,c=d";
        QTest::newRow("quote and backslash") << R"(say "C:\x\")";
        QTest::newRow("controls") << "tab\tnew\nline\rcr\x01\x7f end";
        // A NUL followed by the hex digit 1, four characters in all: the written escape must end
        // before the 1 so the text reads back as exactly those four characters.
        QTest::newRow("nul before a hex digit") << QString::fromUtf16(u"a\0"
                                                                      "1b",
                                                                      4);
        // Text shaped like a typed value must be written so that it reads back as plain text, not
        // decoded.
        QTest::newRow("looks typed") << "@Variant(\\0\\0\\0\\x2)";
        QTest::newRow("at signs") << "@@x@";
        QTest::newRow("non-ASCII") << QString::fromUtf8("ünï € 😀");
        QTest::newRow("list value") << "%a%3Bb||MySeparator123||Is File;/c;";
    }
    void fileFormatIsQSettingsOwn() {
        QFETCH(QString, text);
        TempDir dir;
        const QString file = dir.path("qt.conf");
        // QSettings writes the reference file; destroying the temporary object flushes it before
        // the read below.
        QSettings(file, QSettings::IniFormat).setValue(store::key::kWeeklyTime.key, text);
        const QByteArray written = TempDir::read(file);
        // The store's writer must produce exactly the bytes QSettings wrote, not merely an
        // equivalent file.
        QCOMPARE(store::writeSettingsText({{store::key::kWeeklyTime, text}}), written);
        const store::SettingsText read = store::readSettingsText(written);
        QCOMPARE(read.problem, QString());
        QCOMPARE(read.values, (QSettings::SettingsMap{{store::key::kWeeklyTime, text}}));
    }

    // Values typed by hand read as QSettings reads them.
    void handWrittenValues_data() {
        // QSettings serves as the oracle: it and readSettingsText read the same hand-written file
        // and must agree.
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QVariant>("text");
        QTest::newRow("quoted") << QByteArray(R"( "a, b" )") << QVariant("a, b");
        QTest::newRow("list") << QByteArray(" a , \"b\" ,c")
                              << QVariant(QStringList{"a", "b", "c"});
        // \x41 and \101 both give A, \t gives a tab, and the unknown \q is dropped, which yields
        // "AA\tz".
        QTest::newRow("escapes") << QByteArray(R"(\x41\101\tz\q)") << QVariant("AA\tz");
        // An unquoted ; starts a comment, so the value ends at "a" and the space before it is
        // trimmed.
        QTest::newRow("comment after") << QByteArray("a ;b") << QVariant("a");
        // A backslash at the end of a line continues the value on the next line, and the leading
        // space of that line is kept.
        QTest::newRow("continued") << QByteArray("a\\\n b") << QVariant("a b");
        QTest::newRow("@@") << QByteArray("@@x") << QVariant("@x");
        QTest::newRow("@String") << QByteArray("@String(a b)") << QVariant("a b");
        QTest::newRow("@ alone") << QByteArray("@foo") << QVariant("@foo");
        // With too few numbers for a rectangle, QSettings keeps the raw text instead of a typed
        // value.
        QTest::newRow("a rectangle short of numbers")
            << QByteArray("@Rect(1 2)") << QVariant("@Rect(1 2)");
    }
    void handWrittenValues() {
        QFETCH(QByteArray, value);
        QFETCH(QVariant, text);
        const QByteArray file = "[General]\nText1=" + value + "\n";
        TempDir dir;
        const QSettings qt(dir.write("qt.conf", file), QSettings::IniFormat);
        QCOMPARE(qt.value(store::key::kText1.key), text);
        const store::SettingsText read = store::readSettingsText(file);
        QCOMPARE(read.problem, QString());
        QCOMPARE(read.values.value(store::key::kText1), text);
    }

    // Each row holds a good Text1=7 followed by damage; carried is what Text1 reads once a
    // ReadWrite store has set the file aside.
    void unreadableContentIsReported_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<qint64>("size"); // made that large, sparse
        QTest::addColumn<QString>("carried");
        const QByteArray good = "[General]\nText1=7\n";
        QTest::newRow("@Variant nested 30000 deep") << good + "Text2=" + nestedVariant(30000) + "\n"
                                                    << qint64(0) << "7";
        QTest::newRow("@ByteArray") << good + "Text2=@ByteArray(abc)\n" << qint64(0) << "7";
        QTest::newRow("@Rect") << good + "Text2=@Rect(1 2 3 4)\n" << qint64(0) << "7";
        QTest::newRow("@Invalid") << good + "Text2=@Invalid()\n" << qint64(0) << "7";
        QTest::newRow("@ as an escape") << good + "Text2=\\x40Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)\n"
                                        << qint64(0) << "7";
        QTest::newRow("quoted") << good + "Text2=\"@DateTime(x)\"\n" << qint64(0) << "7";
        QTest::newRow("in a list") << good + "Text2=a, @Size(1 2)\n" << qint64(0) << "7";
        QTest::newRow("no setting") << good + "just words\n" << qint64(0) << "7";
        QTest::newRow("section never closed")
            << QByteArray("[General\nText1=7\n") << qint64(0) << "7";
        QTest::newRow("binary") << good + QByteArray("\x01\x02\xff\xfe\n", 5) << qint64(0) << "7";
        QTest::newRow("cut inside quotes")
            << good + "Text2=\"/media/usb/backup/photos;/srv/sh" << qint64(0) << "7";
        QTest::newRow("cut inside quotes, with a line end") << good + "Text2=\"/media/usb/backup/\n"
                                                            << qint64(0) << "7";
        QTest::newRow("cut at the end of a line")
            << good + "Text2=/media/usb/bac" << qint64(0) << "7";
        QTest::newRow("a NUL") << good + QByteArray("Text2=a\0b\n", 10) << qint64(0) << "7";
        // Only this row resizes: 2^30 + 1 = 1073741825 bytes, one past 1 GiB. Its carried value is
        // "d", so nothing from a file that large is kept.
        QTest::newRow("larger than 1 GiB") << good << (qint64(1) << 30) + 1 << "d";
    }
    void unreadableContentIsReported() {
        QFETCH(QByteArray, content);
        QFETCH(qint64, size);
        QFETCH(QString, carried);
        config_.write("Quillmere/Replicanto.conf", content);
        // The resize extends the file sparsely, so the row costs little disk while exceeding the
        // size limit.
        if (size > 0)
            QVERIFY(QFile::resize(configFile(), size));
        {
            // A ReadOnly store reports the problem with the path, does not call the file missing,
            // serves defaults, and leaves the file where it is.
            const SettingsStore store(SettingsStore::Mode::ReadOnly);
            QVERIFY2(store.openProblem().contains(configFile()), qPrintable(store.openProblem()));
            QVERIFY(!store.missing());
            QCOMPARE(store.ReadSetting(store::key::kText1, "d"), "d");
        }
        // A ReadWrite store moves the damaged file aside and names both the original and the
        // set-aside path in its problem.
        SettingsStore store;
        QVERIFY(!store.setAsideFile().isEmpty());
        QVERIFY2(store.openProblem().contains(configFile()) &&
                     store.openProblem().contains(store.setAsideFile()),
                 qPrintable(store.openProblem()));
        // The set-aside copy keeps the whole original: the content bytes, or the resized length
        // for the sparse row.
        QCOMPARE(QFileInfo(store.setAsideFile()).size(), size > 0 ? size : content.size());
        if (size == 0)
            QCOMPARE(TempDir::read(store.setAsideFile()), content);
        // Text1 comes from the readable part, while the damaged Text2 reads as the default.
        QCOMPARE(store.ReadSetting(store::key::kText1, "d"), carried);
        QCOMPARE(store.ReadSetting(store::key::kText2, "d"), "d");
        // After one write the file is good again, so a fresh ReadOnly store reports no problem and
        // sees both the carried Text1 and the new Text3.
        store.WriteSetting(store::key::kText3, "9");
        const SettingsStore after(SettingsStore::Mode::ReadOnly);
        QCOMPARE(after.openProblem(), QString());
        QCOMPARE(after.ReadSetting(store::key::kText1, "d"), carried);
        QCOMPARE(after.ReadSetting(store::key::kText3), "9");
    }

    void notARegularFileIsLeftAlone_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("folder") << "folder";
        QTest::newRow("pipe") << "pipe";
        QTest::newRow("device") << "device";
    }
    void notARegularFileIsLeftAlone() {
        QFETCH(QString, kind);
        const QByteArray path = QFile::encodeName(configFile());
        // The "device" case is a symbolic link to /dev/null placed where the file should be.
        if (kind == "folder")
            QVERIFY(QDir().mkpath(configFile()));
        else if (kind == "pipe")
            QCOMPARE(::mkfifo(path.constData(), 0600), 0);
        else
            QVERIFY(QFile::link("/dev/null", configFile()));
        // In both modes the store reports the path, serves defaults, and refuses to write over the
        // existing entry.
        for (const auto mode : {SettingsStore::Mode::ReadOnly, SettingsStore::Mode::ReadWrite}) {
            SettingsStore store(mode);
            QVERIFY2(store.openProblem().contains(configFile()), qPrintable(store.openProblem()));
            QVERIFY(!store.missing());
            QCOMPARE(store.ReadSetting(store::key::kText1, "d"), "d");
            QVERIFY_THROWS_EXCEPTION(core::AppException,
                                     store.WriteSetting(store::key::kText1, "1"));
            // Even after a failed write a ReadWrite store keeps the value in memory; inside a
            // batch, the failure surfaces at endBatch instead.
            if (mode == SettingsStore::Mode::ReadWrite) {
                QCOMPARE(store.ReadSetting(store::key::kText1, "d"), "1"); // held for this run
                store.beginBatch();
                store.WriteSetting(store::key::kText2, "2");
                QVERIFY_THROWS_EXCEPTION(core::AppException, store.endBatch());
            }
        }
        struct stat st {};
        // lstat inspects the entry itself, so for the link it confirms the link was not replaced
        // or followed.
        QCOMPARE(::lstat(path.constData(), &st), 0);
        QCOMPARE(st.st_mode & S_IFMT, kind == "folder" ? S_IFDIR
                                      : kind == "pipe" ? S_IFIFO
                                                       : S_IFLNK);
        // Nothing was set aside or written beside it.
        QCOMPARE(
            QDir(config_.path("Quillmere"))
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList{"Replicanto.conf"});
    }

    void lockFileInTheWayFailsWrites() {
        const QByteArray content = "[General]\nText1=7\n";
        config_.write("Quillmere/Replicanto.conf", content);
        const QString lock = configFile() + ".lock";
        // A FIFO at the lock path: ReadOnly opening ignores it, while ReadWrite reports the lock
        // path and refuses writes.
        QCOMPARE(::mkfifo(QFile::encodeName(lock).constData(), 0600), 0);
        {
            // Reading takes no lock.
            const SettingsStore store(SettingsStore::Mode::ReadOnly);
            QCOMPARE(store.openProblem(), QString());
            QCOMPARE(store.ReadSetting(store::key::kText1), "7");
        }
        SettingsStore store;
        QVERIFY2(store.openProblem().contains(lock), qPrintable(store.openProblem()));
        QCOMPARE(store.ReadSetting(store::key::kText1), "7");
        QVERIFY_THROWS_EXCEPTION(core::AppException, store.WriteSetting(store::key::kText1, "1"));
        // The failed write left the file byte for byte as it was.
        QCOMPARE(TempDir::read(configFile()), content);
    }

    void unreadableFileIsReported() {
        config_.write("Quillmere/Replicanto.conf", "[General]\nText1=7\n");
        for (const QString& p : {config_.path(), config_.path("Quillmere")})
            QVERIFY(QFile::setPermissions(p, QFile::Permissions(0x7755)));
        // The file is narrowed to owner read and write so that a process running as another user
        // is denied it.
        QVERIFY(QFile::setPermissions(configFile(), QFile::ReadOwner | QFile::WriteOwner));
        // Root reads every file, so the store is opened by an unprivileged child.
        QCOMPARE(testing::runInChild("open-store-as-nobody", {configFile()}), 0);
        // After the child tried to write in both modes, the file is unchanged.
        QCOMPARE(TempDir::read(configFile()), QByteArray("[General]\nText1=7\n"));
    }

    // Every entry ends with ";". Sources append the separator and the kind; an entry that needs
    // escaping starts with "%".
    void writingListValues_data() {
        QTest::addColumn<Pane>("entries");
        QTest::addColumn<bool>("withKind");
        QTest::addColumn<QString>("expected");
        QTest::newRow("sources")
            << pane({{R"(C:\a.txt)", "Is File"}, {R"(C:\b.txt)", "Is File"}}) << true
            << R"(C:\a.txt||MySeparator123||Is File;C:\b.txt||MySeparator123||Is File;)";
        QTest::newRow("destinations")
            << pane({{R"(D:\x)", ""}, {R"(E:\y)", ""}}) << false << R"(D:\x;E:\y;)";
        QTest::newRow("empty kind") << pane({{"/a", ""}}) << true << "/a||MySeparator123||;";
        QTest::newRow("empty") << Pane{} << true << "";
        QTest::newRow("percent signs stay plain")
            << pane({{"50%", ""}, {"%3B", ""}, {"%APPDATA%", ""}}) << false << "50%;%3B;%APPDATA%;";
        // Once an entry needs escaping it gets a leading %, and its ";" and "%" become %3B and
        // %25; "/a" needs none and stays plain.
        QTest::newRow("a semicolon is escaped")
            << pane({{"/a", ""}, {"/x;y%", ""}}) << false << "/a;%/x%3By%25;";
        // Only the whole separator forces escaping, with each bar in it written as %7C; the lone
        // bar in /c|d stays plain.
        QTest::newRow("the separator is escaped")
            << pane({{"/a||MySeparator123||b", "Is File"}, {"/c|d", "Is File"}}) << true
            << "%/a%7C%7CMySeparator123%7C%7Cb||MySeparator123||Is File;"
               "/c|d||MySeparator123||Is File;";
        // An entry starting with % that would otherwise parse as escaped is itself escaped:
        // "%/x%3By" becomes "%" + "%25/x%253By".
        QTest::newRow("a text that would read as escaped is escaped")
            << pane({{"%/x%3By", ""}}) << false << "%%25/x%253By;";
    }
    void writingListValues() {
        QFETCH(Pane, entries);
        QFETCH(bool, withKind);
        QFETCH(QString, expected);
        QCOMPARE(store::listValue(entries, withKind), expected);
    }

    void readingListValues_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("withKind");
        QTest::addColumn<Pane>("expected");
        QTest::addColumn<QStringList>("badPieces");
        QTest::newRow("no trailing separator")
            << "D:\\x;E:\\y" << false << pane({{"D:\\x", ""}, {"E:\\y", ""}}) << QStringList{};
        QTest::newRow("blank pieces skipped, spaces kept")
            << " D:\\x ;   ;;E:\\y;" << false << pane({{" D:\\x ", ""}, {"E:\\y", ""}})
            << QStringList{};
        QTest::newRow("source with kind")
            << "/a||MySeparator123||Is File;/b||MySeparator123||;" << true
            << pane({{"/a", "Is File"}, {"/b", ""}}) << QStringList{};
        // An unescaped ; splits the entry. "/x" has no separator, so it is reported bad and kept
        // with an empty kind.
        QTest::newRow("semicolon inside an entry")
            << "/x;y||MySeparator123||Is File;" << true << pane({{"/x", ""}, {"y", "Is File"}})
            << QStringList{"/x"};
        QTest::newRow("only blanks") << "  ;  ; " << true << Pane{} << QStringList{};
        // Spaces alone make a piece blank; tabs and line breaks are text.
        QTest::newRow("tabs and line breaks are text")
            << "\t;  ;\n; \r\n ;" << false << pane({{"\t", ""}, {"\n", ""}, {" \r\n ", ""}})
            << QStringList{};
        // The tab makes the piece non-blank, and in a source list a piece with no separator is
        // reported.
        QTest::newRow("a source piece of a tab")
            << " \t ;" << true << pane({{" \t ", ""}}) << QStringList{" \t "};
        QTest::newRow("empty") << "" << true << Pane{} << QStringList{};
        // The kind is unescaped too: "%Is%3BFile" reads as "Is;File".
        QTest::newRow("escaped entries")
            << "%a%3Bb||MySeparator123||Is File;%%25x%3B||MySeparator123||%Is%3BFile;" << true
            << pane({{"a;b", "Is File"}, {"%x;", "Is;File"}}) << QStringList{};
        // Older lists never escaped anything: percent signs there are part of the text.
        QTest::newRow("percent signs in an older list")
            << "%;%%;%3B;50%;%APPDATA%\\x;/a/%3Bb;%/x%7Cy;%25;" << false
            << pane({{"%", ""},
                     {"%%", ""},
                     {"%3B", ""},
                     {"50%", ""},
                     {"%APPDATA%\\x", ""},
                     {"/a/%3Bb", ""},
                     {"%/x%7Cy", ""},
                     {"%25", ""}})
            << QStringList{};
    }
    void readingListValues() {
        QFETCH(QString, value);
        QFETCH(bool, withKind);
        QFETCH(Pane, expected);
        QFETCH(QStringList, badPieces);
        QStringList bad;
        // The callback collects the bad pieces in order so the row can compare them exactly.
        const Pane got =
            store::paneFromListValue(value, withKind, [&](const QString& p) { bad << p; });
        QCOMPARE(got.entries, expected.entries);
        QCOMPARE(bad, badPieces);
    }

    void awkwardEntriesSurviveTheRoundTrip_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kind");
        QTest::newRow("semicolon") << "/data/a;b"
                                   << "Is Folder";
        QTest::newRow("only a semicolon") << ";"
                                          << "Is File";
        QTest::newRow("separator") << "/x" + kSeparator + "Is File"
                                   << "Is File";
        QTest::newRow("part of the separator at the end") << "/x||MySeparator123|"
                                                          << "Is File";
        QTest::newRow("bars") << "|a||b|"
                              << "";
        QTest::newRow("spaces around") << "  /a b  "
                                       << "Is File";
        QTest::newRow("percent") << "%"
                                 << "Is File";
        QTest::newRow("escape codes") << "%3B%25%7C"
                                      << "Is File";
        QTest::newRow("looks escaped") << "%a%3Bb"
                                       << "Is File";
        QTest::newRow("looks escaped twice") << "%%25a%253Bb"
                                             << "Is File";
        QTest::newRow("backslashes") << R"(C:\a;b\)"
                                     << "Is File";
        QTest::newRow("newline") << "/a\nb;c\r"
                                 << "Is File";
        QTest::newRow("non-ASCII") << QString::fromUtf8("/ünï;€ 😀") << "Is File";
        QTest::newRow("empty kind") << "/a;b"
                                    << "";
        QTest::newRow("odd kind") << "/a"
                                  << "Is;" + kSeparator + "%";
        QTest::newRow("empty text") << ""
                                    << "Is File";
        QTest::newRow("a tab") << "\t"
                               << "Is File";
    }
    void awkwardEntriesSurviveTheRoundTrip() {
        QFETCH(QString, text);
        QFETCH(QString, kind);
        // The awkward entry sits between two plain ones, so a wrong split or merge would change
        // the neighbours and fail the comparison.
        const Pane sources = pane({{"/before", "Is File"}, {text, kind}, {"/after", ""}});
        const Pane destinations = pane({{"/before", ""}, {text, ""}, {"/after", ""}});
        {
            SettingsStore store;
            store.WriteSetting(store::key::kSourceFiles, store::listValue(sources, true));
            store.WriteSetting(store::key::kDestinations, store::listValue(destinations, false));
        }
        const SettingsStore store(SettingsStore::Mode::ReadOnly);
        int bad = 0;
        // Every source entry written by listValue must parse back without any piece being reported
        // bad.
        QCOMPARE(store::paneFromListValue(store.ReadSetting(store::key::kSourceFiles), true,
                                          [&](const QString&) { ++bad; })
                     .entries,
                 sources.entries);
        QCOMPARE(bad, 0);
        // A destination of spaces only (or none) is skipped, as it always was.
        if (!text.isEmpty() && text != QString(text.size(), u' '))
            QCOMPARE(store::paneFromListValue(store.ReadSetting(store::key::kDestinations), false)
                         .entries,
                     destinations.entries);
    }

    void longListsSurviveTheRoundTrip() {
        Pane big;
        // Each entry carries its index twice, so a lost, repeated or reordered entry changes the
        // list.
        for (int i = 0; i < 100000; ++i)
            big.append(QStringLiteral("/data/folder %1/file-%1.txt").arg(i), "Is File");
        {
            SettingsStore store;
            // The whole list goes through the file as a single value, about 100000 entries long.
            store.WriteSetting(store::key::kSourceFiles, store::listValue(big, true));
        }
        SettingsStore store;
        QCOMPARE(
            store::paneFromListValue(store.ReadSetting(store::key::kSourceFiles), true).entries,
            big.entries);
    }

    void unwritableStoreIsAnError() {
        // A file where the settings folder should be: no one, root included, can write there.
        QDir(config_.path("Quillmere")).removeRecursively();
        config_.write("Quillmere", "not a folder");
        SettingsStore store;
        QVERIFY_THROWS_EXCEPTION(core::AppException, store.WriteSetting(store::key::kText1, "1"));
        QCOMPARE(store.ReadSetting(store::key::kText1, "0"),
                 "1"); // the value still holds in memory
        // Removes the blocking file; init also removes a file of that name before the next test.
        QFile::remove(config_.path("Quillmere"));
    }
};

// Builds the test main with kChildWorks, so runInChild can start "open-store-as-nobody" by name.
TESTING_MAIN_WITH_CHILD_WORKS(TestSettingsStore, kChildWorks)
#include "tst_settings_store.moc"
