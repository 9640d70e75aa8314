/*
 * Checks SettingsStore, which keeps settings in Quillmere/Replicanto.conf under XDG_CONFIG_HOME,
 * together with the list encoding used for pane settings. listValue writes each entry as its path,
 * with "||MySeparator123||" and the kind when kinds are kept, followed by ';'. paneFromListValue
 * splits such a value back and reports unreadable pieces to a callback. Further tests cover a very
 * long list, a corrupt file that the store copies aside, and a settings folder that cannot be
 * created, where a write throws core::AppException. init wipes the folder before each test, so
 * every test begins with no stored settings.
 */
#include "app/settings_store.h"
#include "core/app_error.h"
#include "tests/support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QTest>

using core::Pane;

// Lets Pane serve as a data column through QTest::addColumn and QFETCH.
Q_DECLARE_METATYPE(core::Pane)

namespace {

Pane pane(std::initializer_list<core::PaneEntry> entries) {
    Pane p;
    p.entries = entries;
    return p;
}

} // namespace

class TestSettingsStore : public QObject {
    Q_OBJECT

    testing::TempDir config_;

    QString configFile() const { return config_.path("Quillmere/Replicanto.conf"); }

private Q_SLOTS:
    void initTestCase() {
        // QSettings reads this once per process, so the whole test uses one folder.
        qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
    }
    // Runs before each test function; deleting every file in the folder also removes anything a
    // previous test left beside the settings file.
    void init() {
        QDir().mkpath(config_.path("Quillmere"));
        QFile::remove(configFile());
        for (const QString& f : QDir(config_.path("Quillmere")).entryList(QDir::Files))
            QFile::remove(config_.path("Quillmere/" + f));
    }

    void readsDefaultsAndStoredTexts() {
        {
            app::SettingsStore store;
            QCOMPARE(store.fileName(), configFile());
            // The key was never written, so the default comes back.
            QCOMPARE(store.ReadSetting(app::key::kText3, "5"), "5");
            store.WriteSetting(app::key::kWeeklyTime, "10:15:00 AM");
            store.WriteSetting(app::key::kText1, "");
            store.WriteSetting(app::key::kSourceFiles, "a;b||MySeparator123||Is File;");
        }
        app::SettingsStore store;
        QCOMPARE(store.ReadSetting(app::key::kWeeklyTime, "x"), "10:15:00 AM");
        // Stored empty is not missing.
        QCOMPARE(store.ReadSetting(app::key::kText1, "0"), "");
        QCOMPARE(store.ReadSetting(app::key::kSourceFiles), "a;b||MySeparator123||Is File;");
        // A readable file is never copied aside.
        QVERIFY(store.setAsideFile().isEmpty());
    }

    // Example: two sources give "C:\a.txt||MySeparator123||Is File;C:\b.txt||MySeparator123||Is
    // File;"; without kinds only "path;" is written, an empty kind still gets the separator, and
    // an empty pane gives "".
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
    }
    void writingListValues() {
        QFETCH(Pane, entries);
        QFETCH(bool, withKind);
        QFETCH(QString, expected);
        QCOMPARE(app::listValue(entries, withKind), expected);
    }

    // Pieces are split on ';'. Blank pieces are dropped without a report, spaces inside other
    // pieces are kept, and a final piece with no trailing ';' is still read.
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
        // "/x" has no separator: it is reported as a bad piece and still kept, with an empty kind.
        QTest::newRow("semicolon inside an entry")
            << "/x;y||MySeparator123||Is File;" << true << pane({{"/x", ""}, {"y", "Is File"}})
            << QStringList{"/x"};
        QTest::newRow("only blanks") << "  ;  ; " << true << Pane{} << QStringList{};
        QTest::newRow("empty") << "" << true << Pane{} << QStringList{};
    }
    void readingListValues() {
        QFETCH(QString, value);
        QFETCH(bool, withKind);
        QFETCH(Pane, expected);
        QFETCH(QStringList, badPieces);
        QStringList bad;
        const Pane got =
            app::paneFromListValue(value, withKind, [&](const QString& p) { bad << p; });
        QCOMPARE(got.entries, expected.entries);
        QCOMPARE(bad, badPieces);
    }

    // A hundred thousand entries go through the file and come back equal, so length does not cut
    // the value short.
    void longListsSurviveTheRoundTrip() {
        Pane big;
        for (int i = 0; i < 100000; ++i)
            big.append(QStringLiteral("/data/folder %1/file-%1.txt").arg(i), "Is File");
        {
            app::SettingsStore store;
            store.WriteSetting(app::key::kSourceFiles, app::listValue(big, true));
        }
        app::SettingsStore store;
        QCOMPARE(app::paneFromListValue(store.ReadSetting(app::key::kSourceFiles), true).entries,
                 big.entries);
    }

    // A store that cannot read its file keeps a copy of it aside, byte for byte; writing
    // afterwards leaves that copy unchanged.
    void unreadableFileIsKeptAside() {
        QDir().mkpath(config_.path("Quillmere"));
        QFile garbage(configFile());
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        const QByteArray junk("[General\nListview2=\"/unterminated\n\x01\x02 binary ]]]\n");
        garbage.write(junk);
        garbage.close();
        app::SettingsStore store;
        if (store.setAsideFile().isEmpty())
            QSKIP("this Qt reads the file without complaint");
        QCOMPARE(testing::TempDir::read(store.setAsideFile()), junk);
        store.WriteSetting(app::key::kText1, "1");
        QCOMPARE(testing::TempDir::read(store.setAsideFile()), junk);
    }

    void unwritableStoreIsAnError() {
        // A file where the settings folder should be: no one, root included, can write there.
        QDir(config_.path("Quillmere")).removeRecursively();
        // A plain file named Quillmere blocks the settings folder from being created.
        config_.write("Quillmere", "not a folder");
        app::SettingsStore store;
        QVERIFY_THROWS_EXCEPTION(core::AppException, store.WriteSetting(app::key::kText1, "1"));
        QCOMPARE(store.ReadSetting(app::key::kText1, "0"), "1"); // the value still holds in memory
        // The blocking file is removed, because otherwise init's mkpath would fail for the tests
        // that follow.
        QFile::remove(config_.path("Quillmere"));
    }
};

// No application object is created; the store is used without one.
QTEST_APPLESS_MAIN(TestSettingsStore)
#include "tst_settings_store.moc"
