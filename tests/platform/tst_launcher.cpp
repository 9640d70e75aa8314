#include "platform/launcher.h"
#include "tests/support/temp_dir.h"

#include <QFile>
#include <QTest>

using testing::TempDir;

// DesktopLauncher against an xdg-open of the test's own on PATH, which notes what it was given
// and answers as told: nothing is really opened.
class TestLauncher : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theOpenersAnswerIsHeard_data() {
        QTest::addColumn<int>("exitCode"); // -1: no xdg-open at all
        QTest::addColumn<bool>("told");
        QTest::newRow("opened") << 0 << false;
        QTest::newRow("no program for it (3)") << 3 << true;
        QTest::newRow("the action failed (4)") << 4 << true;
        QTest::newRow("no xdg-open") << -1 << true;
    }
    void theOpenersAnswerIsHeard() {
        QFETCH(int, exitCode);
        QFETCH(bool, told);
        TempDir dir;
        const QString bin = dir.mkdir("bin");
        const QString given = dir.path("given");
        if (exitCode >= 0) {
            const QString opener = dir.write(
                "bin/xdg-open", QStringLiteral("#!/bin/sh\nprintf '%s' \"$*\" > '%1'\nexit %2\n")
                                    .arg(given)
                                    .arg(exitCode)
                                    .toUtf8());
            QVERIFY(QFile::setPermissions(opener, QFile::ReadOwner | QFile::ExeOwner));
        }
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", bin.toLocal8Bit());
        bool notOpened = false;
        bool answered = false;
        platform::DesktopLauncher launcher;
        const QString file = dir.write("-a log.txt", "x");
        launcher.open(QUrl::fromLocalFile(file), [&] { notOpened = true; });
        qputenv("PATH", path);
        if (exitCode >= 0) {
            // Given as a URL, so that no name is taken for an option.
            QTRY_COMPARE(TempDir::read(given), QUrl::fromLocalFile(file).toEncoded());
            answered = QTest::qWaitFor([&] { return notOpened; }, told ? 5000 : 500);
        } else {
            answered = QTest::qWaitFor([&] { return notOpened; }, 5000);
        }
        QCOMPARE(answered, told);
        QCOMPARE(notOpened, told);
    }
};

QTEST_GUILESS_MAIN(TestLauncher)
#include "tst_launcher.moc"
