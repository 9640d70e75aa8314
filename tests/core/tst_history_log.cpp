#include "core/app_error.h"
#include "core/history_log.h"
#include "tests/support/temp_dir.h"

#include <QTest>

using testing::TempDir;

class TestHistoryLog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void generalDateTime_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<QString>("expected");
        const QLocale us(QLocale::English, QLocale::UnitedStates);
        const QLocale de(QLocale::German, QLocale::Germany);
        const QDate day(2021, 9, 1);
        QTest::newRow("en_US") << us << QDateTime(day, QTime(10, 15, 0)) << "9/1/2021 10:15:00 AM";
        QTest::newRow("en_US pm") << us << QDateTime(day, QTime(22, 5, 9))
                                  << "9/1/2021 10:05:09 PM";
        QTest::newRow("en_US midnight") << us << QDateTime(day, QTime(0, 0, 0)) << "9/1/2021";
        QTest::newRow("en_US just after")
            << us << QDateTime(day, QTime(0, 0, 1)) << "9/1/2021 12:00:01 AM";
        QTest::newRow("de_DE") << de << QDateTime(day, QTime(10, 15, 0)) << "01.09.2021 10:15:00";
    }
    void generalDateTime() {
        QFETCH(QLocale, locale);
        QFETCH(QDateTime, when);
        QFETCH(QString, expected);
        QCOMPARE(core::generalDateTime(when, locale), expected);
    }

    void logFolderFollowsEnvironment() {
        const QByteArray temp = qgetenv("TEMP"), tmpdir = qgetenv("TMPDIR");
        qputenv("TEMP", "/a b/temp");
        qputenv("TMPDIR", "/tmpdir");
        QCOMPARE(core::historyLogPath(), "/a b/temp/Replicanto.txt");
        qunsetenv("TEMP");
        QCOMPARE(core::historyLogPath(), "/tmpdir/Replicanto.txt");
        qunsetenv("TMPDIR");
        // Never the file system root: with neither set, the system's temporary folder.
        QCOMPARE(core::historyLogPath("Other"), QDir::tempPath() + "/Other.txt");
        qputenv("TEMP", temp);
        qputenv("TMPDIR", tmpdir);
    }

    void appendCreatesThenAppends() {
        TempDir tmp;
        const QString log = tmp.path("log dir/Replicanto.txt");
        tmp.mkdir("log dir");
        core::AppendHistoryLine(log, "first");
        core::AppendHistoryLine(log, QString::fromUtf8("zweite Zeile \xc3\xa4"));
        QCOMPARE(TempDir::read(log), QByteArray("first\r\nzweite Zeile \xc3\xa4\r\n"));
    }

    void appendFailureIsRaised() {
        TempDir tmp;
        QVERIFY_THROWS_EXCEPTION(core::AppException,
                                 core::AppendHistoryLine(tmp.path("missing/log.txt"), "x"));
        tmp.mkdir("folder.txt");
        QVERIFY_THROWS_EXCEPTION(core::AppException,
                                 core::AppendHistoryLine(tmp.path("folder.txt"), "x"));
    }

    void lineForms() {
        const QString at = "9/1/2021 10:15:00 AM";
        QCOMPARE(core::fileCopiedLine("/t/r.xls", at), "/t/r.xls file was copied at " + at);
        QCOMPARE(core::folderCopiedLine("/d/p", at), "/d/p folder was copied at " + at);
        QCOMPARE(core::fileNotCopiedLine("/t/r.xls", at, "target is read-only"),
                 "/t/r.xls file was not copied at " + at + ": target is read-only");
    }
};

QTEST_APPLESS_MAIN(TestHistoryLog)
#include "tst_history_log.moc"
