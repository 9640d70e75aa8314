#include "cli/progress_line.h"

#include <QTest>

#include <clocale>
#include <cstdio>

// The --progress line on a terminal is cut to the terminal's width, the file name losing its
// middle, so that each update rewrites the one line instead of wrapping into new ones.
class TestProgressLine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Column widths are the terminal's, which go by the character set of the locale (the
    // program sets the user's one at start).
    void initTestCase() { QVERIFY(std::setlocale(LC_CTYPE, "C.UTF-8")); }

    void fitLine_data() {
        QTest::addColumn<QString>("head");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QString>("expected");
        QTest::newRow("fits") << "[ 5%] "
                              << "a.txt" << 20 << "[ 5%] a.txt";
        QTest::newRow("exactly") << "ab "
                                 << "cdefg" << 8 << "ab cdefg";
        QTest::newRow("no limit") << "ab "
                                  << "cdefghijkl" << 0 << "ab cdefghijkl";
        QTest::newRow("middle goes")
            << "[ 5%] "
            << "/home/me/very/long/name.txt" << 20 << "[ 5%] /home/...e.txt";
        QTest::newRow("odd room") << "h "
                                  << "0123456789" << 8 << "h 01...9";
        QTest::newRow("wide characters") << "h " << QString::fromUtf8("日本語の長いファイル名.txt")
                                         << 16 << QString::fromUtf8("h 日本語....txt");
        QTest::newRow("head alone too wide") << "Copying 12 of 2,000: "
                                             << "x.txt" << 10 << "Copying 12";
    }
    void fitLine() {
        QFETCH(QString, head);
        QFETCH(QString, name);
        QFETCH(int, columns);
        QFETCH(QString, expected);
        const QString line = cli::fitLine(head, name, columns);
        QCOMPARE(line, expected);
        if (columns > 0)
            QVERIFY(cli::displayWidth(line) <= columns);
    }

    // The whole line as a terminal of a given width gets it: every update one rewrite of the
    // line, none wider than the terminal less its last column, and the name's both ends kept.
    void terminalLineFollowsTheWidth_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("40 columns") << 40;
        QTest::newRow("80 columns") << 80;
        QTest::newRow("unknown width") << 0;
    }
    void terminalLineFollowsTheWidth() {
        QFETCH(int, width);
        std::FILE* out = std::tmpfile();
        QVERIFY(out);
        cli::ProgressLine line(out, true, [width] { return width; });
        core::CopyProgress at;
        at.entries = 4;
        at.name = "/srv/photos/2026/holidays/a-rather-long-file-name-from-the-camera.jpg";
        for (at.entry = 0; at.entry < 4; ++at.entry)
            line.show(at);
        line.clear();
        std::rewind(out);
        QByteArray written;
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;)
            written.append(buffer, qsizetype(n));
        std::fclose(out);
        QVERIFY(!written.contains('\n'));
        const QList<QByteArray> updates = written.split('\r');
        QCOMPARE(updates.size(), 6); // before the first, four updates, the clearing
        for (int i = 1; i <= 4; ++i) {
            QVERIFY(updates[i].startsWith("\x1b[K"));
            const QString shown = QString::fromLocal8Bit(updates[i].mid(3));
            QVERIFY2(
                shown.startsWith(QString("[%1%] Copying %2 of 4: /srv").arg(i * 25 - 25, 3).arg(i)),
                qPrintable(shown));
            QVERIFY2(shown.endsWith("a.jpg"), qPrintable(shown));
            if (width > 0)
                QVERIFY2(cli::displayWidth(shown) <= width - 1, qPrintable(shown));
            else
                QVERIFY(shown.contains(QString::fromLatin1(at.name)));
        }
        QCOMPARE(updates[5], QByteArray("\x1b[K"));
    }

    // Within a folder the count is the folder's, so the line also says which entry of the plan
    // it is; a plan of one entry, or a file entry, needs no such word.
    void folderCountSaysWhichEntry() {
        struct Case {
            qint64 entries;
            bool inFolder;
            QByteArray expected;
        };
        const Case cases[] = {
            {3, true, "[ 33%] entry 2 of 3, Copying 1 of 4: a.txt\n"},
            {1, true, "[  0%] Copying 1 of 4: a.txt\n"},
            {3, false, "[ 33%] Copying 2 of 3: a.txt\n"},
        };
        for (const Case& c : cases) {
            std::FILE* out = std::tmpfile();
            QVERIFY(out);
            cli::ProgressLine line(out, false, [] { return 0; });
            core::CopyProgress at;
            at.entries = c.entries;
            at.entry = c.entries - 2 > 0 ? 1 : 0;
            at.inFolder = c.inFolder;
            at.files = c.inFolder ? 4 : 1;
            at.name = "a.txt";
            line.show(at);
            std::rewind(out);
            char buffer[256] = {};
            QVERIFY(std::fgets(buffer, sizeof buffer, out));
            std::fclose(out);
            QCOMPARE(QByteArray(buffer), c.expected);
        }
    }

    // Not a terminal: whole lines, never cut.
    void elsewhereWholeLines() {
        std::FILE* out = std::tmpfile();
        QVERIFY(out);
        cli::ProgressLine line(out, false, [] { return 20; });
        core::CopyProgress at;
        at.entries = 1;
        at.name = "/a/long/name/that/does/not/fit/twenty.txt";
        line.show(at);
        std::rewind(out);
        char buffer[256] = {};
        QVERIFY(std::fgets(buffer, sizeof buffer, out));
        std::fclose(out);
        QCOMPARE(QByteArray(buffer), "[  0%] Copying 1 of 1: " + at.name + "\n");
    }
};

QTEST_APPLESS_MAIN(TestProgressLine)
#include "tst_progress_line.moc"
