/*
 * Feeds settings files, list values and list files with hand-made and randomly mangled data
 * through the store's readers and writers. Settings files go through readSettingsText and, by way
 * of throughTheStore, through SettingsStore opened read-only and then writable. Files that
 * readSettingsText accepts are read again by QSettings from a new scratch file and must give the
 * same keys and texts, while rejected files must be ones QSettings also cannot read as text. List
 * values are checked by round trips and against readBeforeEscaping, and list files against
 * referenceLines. initTestCase must run first so the store looks for its file inside config_.
 */
#include "core/list_file.h"
#include "store/settings_file.h"
#include "store/settings_store.h"
#include "tests/support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSettings>
#include <QStringDecoder>
#include <QTest>

#include <algorithm>

// Stored input fed hand-made and mangled data: the settings file, the list values in it, and list
// files. Every read must end, with values or with a reported problem, and never crash or hang.
// Where QSettings can safely read the same file, both must read the same. Seeds and counts are
// fixed, so every run feeds the same input.

using core::Pane;
using store::SettingsStore;
using testing::TempDir;

namespace {

// The marker that separates an entry from its kind inside one list-value piece; it is compared as
// literal text.
const QString kSeparator = QStringLiteral("||MySeparator123||");

// Small helper over a seeded QRandomGenerator, so each test's random input depends only on its
// seed.
class Dice {
public:
    explicit Dice(quint32 seed)
        : random_(seed) {}
    // Returns a value from 0 to n - 1.
    int below(qsizetype n) { return int(random_.bounded(int(n))); }
    bool chance(int percent) { return below(100) < percent; }
    template <typename List>
    auto pick(const List& list) {
        return list[below(list.size())];
    }
    // Joins between 0 and most pieces, inclusive, each picked at random, so an empty text is one
    // possible result.
    QString text(const QStringList& pieces, int most) {
        QString out;
        for (int n = below(most + 1); n > 0; --n)
            out += pick(pieces);
        return out;
    }
    // Fills size bytes with values from 0 to 255 each.
    QByteArray bytes(qsizetype size) {
        QByteArray out(size, Qt::Uninitialized);
        for (char& c : out)
            c = char(random_.bounded(256));
        return out;
    }

private:
    QRandomGenerator random_;
};

// A value QSettings would decode into a list holding a list holding ... `depth` deep.
QByteArray nestedVariant(int depth) {
    // Repeats the same fragment depth times inside a single @Variant(, so the value's length grows
    // in step with the depth and a reader that recurses per level is pushed hard.
    QByteArray v = "@Variant(";
    for (int i = 0; i < depth; ++i)
        v += "\\0\\0\\0\\t\\0\\0\\0\\x1";
    return v + "\\0\\0\\0\\x2\\0\\0\\0\\x5)";
}

// Texts made to stress the INI form.
const QStringList kIniPieces = {" ",    "\t",   "\n",        "\r",       QString(QChar::Null),
                                "\"",   "\\",   ",",         ";",        "=",
                                "@",    "@@",   "@Variant(", "@String(", ")",
                                "%",    "[",    "]",         "a",        "Z",
                                "1",    "f",    "é",         "€",        "😀",
                                "\x01", "\x7f", "/",         "%3B"};
// Texts made to stress list values.
const QStringList kListPieces = {";", "|",   "||",  kSeparator, "||My", "Separator123||",
                                 "%", "%3B", "%25", "%7C",      "%%",   " ",
                                 "a", "/",   "\\",  "\n",       "é",    QString(QChar::Null)};
// What mangling inserts into a settings file.
const QList<QByteArray> kIniTokens = {"@",           "@Variant(",
                                      "@ByteArray(", "@@",
                                      "\"",          "\\",
                                      "\\x40",       "\\100",
                                      ",",           ";",
                                      "=",           "\n",
                                      "\r",          "\r\n",
                                      "[",           "]",
                                      "%",           "%U",
                                      "%4",          "\t",
                                      " ",           QByteArray(1, '\0'),
                                      ")",           "\xef\xbb\xbf",
                                      "\xc3",        "\\\n"};

// Fails on any value that is neither a QString nor a QStringList, naming its key, so a reader that
// decodes typed values is caught.
void verifyAllText(const QSettings::SettingsMap& values) {
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        QVERIFY2(it.value().typeId() == QMetaType::QString ||
                     it.value().typeId() == QMetaType::QStringList,
                 qPrintable(it.key()));
}

// A value QSettings read as text: a string, or a list of them.
// Files QSettings reads but a careful reader turns away: cut off in the middle of a line (no
// line end at the end), cut inside quotes, or holding a NUL byte; `problem` says which.
bool damagedOnPurpose(const QByteArray& file, const QString& problem) {
    // The problem text is matched by its ending, then the file is checked for the damage it names;
    // e.g. a "cut off" problem counts only if the file ends in neither CR nor LF. Any other
    // problem returns false, and the caller then consults QSettings.
    if (problem.endsWith(QLatin1String("holds a NUL byte")))
        return file.contains('\0');
    if (problem.endsWith(QLatin1String("is cut off: the file ends inside it")))
        return !file.endsWith('\n') && !file.endsWith('\r');
    if (problem.endsWith(QLatin1String("opens a quote and never closes it")))
        return file.contains('"');
    return false;
}

// QSettings returns a list holding a typed-looking element as a QVariantList, so such a list still
// counts as text when all its elements are strings.
bool isText(const QVariant& v) {
    if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QStringList)
        return true;
    if (v.typeId() != QMetaType::QVariantList)
        return false;
    const QVariantList list = v.toList();
    return std::all_of(list.begin(), list.end(),
                       [](const QVariant& e) { return e.typeId() == QMetaType::QString; });
}

// A list and a plain string become one comparable text, e.g. {"a", "b"} becomes "a, b".
QString joined(const QVariant& v) {
    // QSettings gives a list with a typed-looking element as a QVariantList.
    return v.typeId() == QMetaType::QStringList || v.typeId() == QMetaType::QVariantList
               ? v.toStringList().join(QStringLiteral(", "))
               : v.toString();
}

// A key QSettings looks up as it is written.
bool plainKey(const QString& key) {
    // QSettings normalises keys that are empty, have a slash at either end or contain a double
    // slash, so value lookups by such keys are skipped.
    return !key.isEmpty() && !key.startsWith(u'/') && !key.endsWith(u'/') &&
           !key.contains(QStringLiteral("//"));
}

// How list values were read before entries could be escaped.
Pane readBeforeEscaping(const QString& value, bool withKind, QStringList& bad) {
    // Rebuilds the old reader so listValuesWithoutEscapesReadAsBefore can require the current
    // reader to match it.
    Pane pane;
    for (const QString& piece : value.split(u';')) {
        // count equals size for a piece of only spaces and also for an empty piece, so both are
        // skipped.
        if (piece.count(u' ') == piece.size()) // spaces only, or nothing
            continue;
        // Without kinds the whole piece is the entry, separators included.
        const qsizetype at = withKind ? piece.indexOf(kSeparator) : -1;
        if (at < 0) {
            // A piece with no separator is kept with an empty kind, and is reported as bad only
            // when kinds are expected.
            pane.entries.append({piece, {}});
            if (withKind)
                bad << piece;
            continue;
        }
        // The kind runs to the next separator or to the end; e.g. "a||MySeparator123||Is
        // File||MySeparator123||x" gives entry "a" and kind "Is File".
        const QString rest = piece.mid(at + kSeparator.size());
        pane.entries.append({piece.left(at), rest.left(rest.indexOf(kSeparator))});
    }
    return pane;
}

// The lines of a list file, worked out the plain way: CR LF counts as CR, a line ends at each
// CR, nothing after the last one is a line of its own, and LFs split the lines into entries,
// except a final LF, which ends the last line.
QStringList referenceLines(const QByteArray& content) {
    // Stateless makes each decode call independent of the one before, and ConvertInitialBom keeps
    // a byte-order mark as a character instead of dropping it.
    QStringDecoder decode(QStringConverter::System, QStringConverter::Flag::Stateless |
                                                        QStringConverter::Flag::ConvertInitialBom);
    QByteArray text = content;
    text.replace("\r\n", "\r");
    QList<QByteArray> lines = text.split('\r');
    // Drops the empty piece after a final CR, so "a\rb\r" gives two lines, and empty content gives
    // no lines.
    if (lines.last().isEmpty())
        lines.removeLast();
    QStringList out;
    for (const QByteArray& line : std::as_const(lines))
        for (const QByteArray& part : line.split('\n'))
            out.append(decode(part));
    // E.g. "a\nb\n\n" has no CR, splits into "a", "b", "", "", and losing the last gives "a", "b",
    // "".
    if (text.endsWith('\n'))
        out.removeLast(); // a final line feed ends the last line
    return out;
}

} // namespace

class TestStoredInputFuzz : public QObject {
    Q_OBJECT

    TempDir config_;
    // Holds the files QSettings reads and writes, kept apart from the store's own directory.
    TempDir scratch_;
    // Counter that gives each scratch file a name never used before in the run.
    int files_ = 0;

    QString configFile() const { return config_.path("Quillmere/Replicanto.conf"); }

    // A new name each time: QSettings keeps what it read of a file by name.
    QString scratchFile(const QByteArray& content) {
        // The first call writes f1.ini, the next f2.ini, and so on.
        return scratch_.write(QStringLiteral("f%1.ini").arg(++files_), content);
    }

    // The store must read `content` as readSettingsText does, or report it, in both modes.
    void throughTheStore(const QByteArray& content) {
        // Empties the store's directory so files left by an earlier call cannot change what the
        // store opens or sets aside.
        QFile::remove(configFile());
        for (const QString& f : QDir(config_.path("Quillmere")).entryList(QDir::Files))
            QFile::remove(config_.path("Quillmere/" + f));
        config_.write("Quillmere/Replicanto.conf", content);
        // The store must agree with what the plain reader makes of the same bytes.
        const store::SettingsText direct = store::readSettingsText(content);
        verifyAllText(direct.values);
        {
            // The read-only store lives only in this block, so it is gone before the writable one
            // opens the file.
            const SettingsStore store(SettingsStore::Mode::ReadOnly);
            if (direct.problem.isEmpty()) {
                QCOMPARE(store.openProblem(), QString());
                for (auto it = direct.values.cbegin(); it != direct.values.cend(); ++it)
                    if (plainKey(it.key()) && !it.key().contains(u'/'))
                        QCOMPARE(store.ReadSetting(it.key(), "<none>"), joined(it.value()));
            } else {
                // The reported problem must name the file it came from.
                QVERIFY(store.openProblem().contains(configFile()));
                // A rejected file yields no values, so lookups return the default passed in.
                QCOMPARE(store.ReadSetting(store::key::kText1, "<none>"), "<none>");
            }
        }
        const SettingsStore store;
        // The writable store must report a problem exactly when readSettingsText did.
        QCOMPARE(store.openProblem().isEmpty(), direct.problem.isEmpty());
        if (!direct.problem.isEmpty())
            QCOMPARE(TempDir::read(store.setAsideFile()), content);
    }

    // QSettings' own reading of a file that readSettingsText took without a problem: the same
    // keys, and the same texts.
    void sameAsQSettings(const QByteArray& content, const store::SettingsText& ours) {
        // A new file name each call, since QSettings keeps what it read of a file by name.
        const QSettings qt(scratchFile(content), QSettings::IniFormat);
        // Percent-encoding makes binary content printable in the failure message.
        QVERIFY2(qt.status() == QSettings::NoError, content.toPercentEncoding().constData());
        const QStringList keys = qt.allKeys();
        // All keys are compared, including those plainKey would skip.
        QCOMPARE(QSet<QString>(keys.begin(), keys.end()),
                 QSet<QString>(ours.values.keyBegin(), ours.values.keyEnd()));
        for (auto it = ours.values.cbegin(); it != ours.values.cend(); ++it)
            if (plainKey(it.key()))
                QVERIFY2(joined(qt.value(it.key())) == joined(it.value()),
                         content.toPercentEncoding().constData());
    }

private Q_SLOTS:
    void initTestCase() {
        qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
        // Creates the store's directory up front, before any test writes into it.
        config_.mkdir("Quillmere");
    }

    // Large and deeply nested rows check that reading always ends without exhausting the stack or
    // hanging.
    void handMadeSettingsFiles_data() {
        QTest::addColumn<QByteArray>("content");
        Dice dice(7);
        QTest::newRow("@Variant 30000 deep")
            << "[General]\nText1=" + nestedVariant(30000) + "\nText2=2\n";
        QTest::newRow("@Variant 100000 deep in a list")
            << "[General]\nText1=a, " + nestedVariant(100000) + "\n";
        // 480000 copies of a 22-byte path come to about 10.5 MB inside one quoted value.
        QTest::newRow("10 MB value") << "[General]\nListview2=\"" +
                                            QByteArray("/data/folder/file.txt;").repeated(480000) +
                                            "\"\n";
        QTest::newRow("random bytes") << dice.bytes(1 << 20);
        QTest::newRow("random bytes after a good start")
            << "[General]\nText1=1\n" + dice.bytes(1 << 16);
        QTest::newRow("quotes") << QByteArray(1 << 20, '"');
        QTest::newRow("backslashes") << "[General]\nText1=" + QByteArray(1 << 20, '\\');
        QTest::newRow("NULs") << QByteArray(1 << 20, '\0');
        QTest::newRow("brackets") << QByteArray(1 << 20, '[');
        QTest::newRow("equals signs") << QByteArray(1 << 20, '=');
        QTest::newRow("semicolons") << "[General]\nText1=" + QByteArray(1 << 20, ';');
        QTest::newRow("commas") << "[General]\nText1=" + QByteArray(1 << 14, ',');
        QTest::newRow("open quote") << QByteArray("[General]\nText1=\"abc\nText2=x\n");
        QTest::newRow("CR only") << QByteArray("[General]\rText1=1\rText2=2\r");
        QTest::newRow("BOM and CR LF") << QByteArray("\xef\xbb\xbf[General]\r\nText1=1\r\n");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("escape cut short") << QByteArray("[General]\nText1=a\\x4");
        QTest::newRow("backslash last") << QByteArray("[General]\nText1=a  \\");
        QTest::newRow("odd keys") << QByteArray("[General]\n%U%%UFFFF%41\\=1\n=2\n");
        QTest::newRow("many sections") << QByteArray("[s]\nk=1\n").repeated(2000);
        QTest::newRow("deep section path") << "[" + QByteArray("a\\").repeated(20000) + "]\nk=1\n";
        // Cuts 9 bytes off the end of the writer's own output, so a file the store itself would
        // write is read with its end missing.
        QTest::newRow("store file cut short")
            << store::writeSettingsText({{"Text1", "a\tb"}, {"Listview2", "/a;/b;"}}).chopped(9);
    }
    void handMadeSettingsFiles() {
        QFETCH(QByteArray, content);
        throughTheStore(content);
    }

    void mangledSettingsFiles() {
        Dice dice(20240917);
        // Random values under real setting keys, a key in another section, and one literally named
        // "General/x".
        QSettings::SettingsMap awkward;
        for (const QString& key :
             {store::key::kSourceFiles.key, store::key::kWeeklyTime.key, store::key::kText1.key,
              QStringLiteral("Other/a b"), QStringLiteral("General/x")})
            awkward.insert(key, dice.text(kIniPieces, 12));
        // A list value whose elements have spaces and a leading @, which QSettings must escape
        // when writing.
        awkward.insert(QStringLiteral("Text2"), QStringList{"a", " b ", "@c"});
        const QString qtFile = scratch_.path("qt.ini");
        {
            QSettings qt(qtFile, QSettings::IniFormat);
            for (auto it = awkward.cbegin(); it != awkward.cend(); ++it)
                qt.setValue(it.key(), it.value());
        }
        // Three starting points: our writer's output, QSettings' output for the same map, and a
        // hand-written file with a comment, quotes, escapes, a continued line and odd section
        // names.
        const QList<QByteArray> seeds = {
            store::writeSettingsText(awkward), TempDir::read(qtFile),
            "; comment\n[General]\nText1 = \"quoted, with comma\" \nText2=a, b , \"c\"\n"
            "Text3=\\x41\\101\\n\\\n continued\n[%General]\nx=1\n[Other%20Section]\nkey\\sub=2\n"};
        int accepted = 0;
        for (int round = 0; round < 1000; ++round) {
            QByteArray m = dice.pick(seeds);
            // Each round applies 1 to 6 edits: overwrite a byte, insert a token, delete up to 7
            // bytes, copy up to 15 bytes from elsewhere, or truncate.
            for (int n = 1 + dice.below(6); n > 0; --n) {
                // at may equal the size, so inserts can land at the very end; overwrite checks the
                // bound itself.
                const int at = dice.below(m.size() + 1);
                switch (dice.below(5)) {
                case 0:
                    if (at < m.size())
                        m[at] = char(dice.below(256));
                    break;
                case 1:
                    m.insert(at, dice.pick(kIniTokens));
                    break;
                case 2:
                    m.remove(at, dice.below(8));
                    break;
                case 3:
                    m.insert(at, m.mid(dice.below(m.size() + 1), dice.below(16)));
                    break;
                default:
                    // Truncation happens only 30% of the time, so mangled files do not keep
                    // shrinking toward empty.
                    if (dice.chance(30))
                        m.truncate(at);
                }
            }
            const store::SettingsText ours = store::readSettingsText(m);
            verifyAllText(ours.values);
            // Every accepted file must read the same through QSettings.
            if (ours.problem.isEmpty()) {
                ++accepted;
                sameAsQSettings(m, ours);
            } else if (!damagedOnPurpose(m, ours.problem)) {
                // No other file is turned away that QSettings reads cleanly as text. (These
                // files are small: whatever QSettings decodes from them cannot nest deep.)
                const QSettings qt(scratchFile(m), QSettings::IniFormat);
                const QStringList keys = qt.allKeys();
                QVERIFY2(qt.status() == QSettings::FormatError ||
                             std::any_of(keys.begin(), keys.end(),
                                         [&](const QString& k) { return !isText(qt.value(k)); }),
                         qPrintable(ours.problem + ": " + m.toPercentEncoding()));
            }
            // Rounds 0, 100, ..., 900 also go through the store, ten files in all, keeping the
            // slower store checks few.
            if (round % 100 == 0)
                throughTheStore(m);
            // Checks in helper functions only return from the helper, so the loop stops itself
            // after the first failure.
            if (QTest::currentTestFailed())
                return;
        }
        // The mangling must leave enough files readable for the comparison to mean something.
        QVERIFY2(accepted > 200, qPrintable(QString::number(accepted)));
    }

    void textsSurviveTheFileBothWays() {
        Dice dice(11);
        // Mixes real keys, a sectioned key, a key named "General/x" and a non-ASCII key.
        const QStringList keys = {store::key::kSourceFiles,
                                  store::key::kWeeklyTime,
                                  store::key::kWindowsStartup,
                                  "Other/a b",
                                  "General/x",
                                  "ünï"};
        for (int round = 0; round < 100; ++round) {
            QSettings::SettingsMap map;
            for (int n = 1 + dice.below(4); n > 0; --n) {
                // About 15% of values are two-element lists, the rest plain texts of up to 16
                // pieces.
                if (dice.chance(15))
                    map.insert(dice.pick(keys),
                               QStringList{dice.text(kIniPieces, 6), dice.text(kIniPieces, 6)});
                else
                    map.insert(dice.pick(keys), dice.text(kIniPieces, 16));
            }
            // Our own writer's output must read back with no problem and give exactly the map
            // written.
            const QByteArray ours = store::writeSettingsText(map);
            const store::SettingsText back = store::readSettingsText(ours);
            QCOMPARE(back.problem, QString());
            QCOMPARE(back.values, map);
            sameAsQSettings(ours, back);
            // QSettings syncs each file it writes to disk: a few rounds are enough here.
            if (round % 8 != 0)
                continue;
            // Creates an empty file that QSettings then fills.
            const QString qtFile = scratchFile({});
            {
                QSettings qt(qtFile, QSettings::IniFormat);
                for (auto it = map.cbegin(); it != map.cend(); ++it)
                    qt.setValue(it.key(), it.value());
            }
            // Our reader must also read QSettings' output of the same map to the same values.
            const store::SettingsText fromQt = store::readSettingsText(TempDir::read(qtFile));
            QCOMPARE(fromQt.problem, QString());
            QCOMPARE(fromQt.values, map);
        }
    }

    void listValuesRoundTrip() {
        Dice dice(3);
        for (int round = 0; round < 3000; ++round) {
            Pane sources;
            Pane destinations;
            // Zero to four entries per pane, so empty panes are covered too.
            for (int n = dice.below(5); n > 0; --n) {
                const QString text = dice.text(kListPieces, 6);
                // Most kinds are one of the usual kind texts or empty; the rest are random texts
                // that can contain the separator and escape characters.
                sources.append(text, dice.chance(80)
                                         ? dice.pick(QStringList{"Is File", "Is Folder", ""})
                                         : dice.text(kListPieces, 3));
                if (!text.trimmed().isEmpty()) // blank destinations are skipped, as always
                    destinations.append(text, {});
            }
            int bad = 0;
            // Entries and kinds must come back exactly, with no entry reported as bad.
            QCOMPARE(store::paneFromListValue(store::listValue(sources, true), true,
                                              [&](const QString&) { ++bad; })
                         .entries,
                     sources.entries);
            QCOMPARE(bad, 0);
            // Destinations carry no kinds and are written and read without them.
            QCOMPARE(store::paneFromListValue(store::listValue(destinations, false), false).entries,
                     destinations.entries);
        }
    }

    void listValuesWithoutEscapesReadAsBefore() {
        Dice dice(5);
        // No piece contains '%', so these values hold no escape sequences, and "3B" checks that a
        // neighbour cannot form one.
        const QStringList pieces = {";",       " ", "a",  "/",  kSeparator, "|",
                                    "Is File", "é", "\\", "3B", "\n"};
        for (int round = 0; round < 3000; ++round) {
            const QString value = dice.text(pieces, 10);
            for (const bool withKind : {true, false}) {
                QStringList bad;
                QStringList badBefore;
                QCOMPARE(
                    store::paneFromListValue(value, withKind, [&](const QString& p) { bad << p; })
                        .entries,
                    readBeforeEscaping(value, withKind, badBefore).entries);
                // Bad entries must be reported in the same number and order as the old reader
                // reports them.
                QCOMPARE(bad, badBefore);
            }
        }
    }

    // Covers every line-end mix, invalid encodings, empty input and very large inputs against the
    // reference reader.
    void listFiles_data() {
        QTest::addColumn<QByteArray>("content");
        Dice dice(13);
        QTest::newRow("NULs") << QByteArray(4096, '\0') + "\r\n" + QByteArray(3, '\0');
        QTest::newRow("CR only") << QByteArray("a\rb\r\rc");
        QTest::newRow("LF only") << QByteArray("a\nb\n\n");
        QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n");
        QTest::newRow("LF CR") << QByteArray("a\n\rb\n\r");
        QTest::newRow("no line end") << QByteArray("/data/a.txt");
        QTest::newRow("byte-order mark") << QByteArray("\xef\xbb\xbf/a\r\n/b");
        QTest::newRow("not UTF-8") << QByteArray("\xff\xfe\xc3\r\n\xc3\xa9\n\xe2\x82");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("CRs") << QByteArray(10000, '\r');
        QTest::newRow("1 MB of lines")
            << QByteArray("/data/some folder/a file.txt\n").repeated(35000);
        // A single 20 MB line with no line end at all.
        QTest::newRow("20 MB without a line end") << QByteArray(20 << 20, 'x');
        QTest::newRow("random bytes") << dice.bytes(1 << 20);
    }
    void listFiles() {
        QFETCH(QByteArray, content);
        QCOMPARE(core::listFileLines(content), referenceLines(content));
    }

    // Short random contents of 0 to 39 bytes, drawn from line-end bytes, NUL, high bytes, a letter
    // and a space, so line-end mixes and partial byte sequences meet often.
    void mangledListFiles() {
        Dice dice(17);
        const QList<char> alphabet = {'\r', '\n', 'a', '\0', '\xff', '\xc3', '\xa9', ' '};
        for (int round = 0; round < 5000; ++round) {
            QByteArray content;
            for (int n = dice.below(40); n > 0; --n)
                content += dice.pick(alphabet);
            QCOMPARE(core::listFileLines(content), referenceLines(content));
        }
    }
};

// No application object is needed, since nothing here connects signals.
QTEST_APPLESS_MAIN(TestStoredInputFuzz)
#include "tst_stored_input_fuzz.moc"
