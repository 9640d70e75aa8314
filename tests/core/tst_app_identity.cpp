/*
 * Checks the app identity naming helpers against fixed inputs: how DropLastWord matches a last
 * word, how StripNameChars and historyLogBaseName shorten names, how appTitle cuts names down, and
 * the layout of an error report.
 */
#include "core/app_identity.h"

#include <QTest>

class TestAppIdentity : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void dropLastWord_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("expected");
        QTest::newRow("matching word") << "Alpha Beta Software"
                                       << "Software"
                                       << "Alpha Beta";
        QTest::newRow("other word") << "Alpha Beta Tool"
                                    << "Software"
                                    << "Alpha Beta Tool";
        QTest::newRow("case matters") << "Alpha software"
                                      << "Software"
                                      << "Alpha software";
        // An empty word matches any last word, so "Alpha Beta" loses "Beta". With a trailing space
        // the last word is empty, so only the space goes.
        QTest::newRow("empty word drops any") << "Alpha Beta"
                                              << ""
                                              << "Alpha";
        QTest::newRow("one word") << "Replicanto"
                                  << "Software"
                                  << "Replicanto";
        QTest::newRow("trailing space") << "Alpha Software "
                                        << ""
                                        << "Alpha Software";
    }
    void dropLastWord() {
        QFETCH(QString, text);
        QFETCH(QString, word);
        QFETCH(QString, expected);
        QCOMPARE(core::DropLastWord(text, word), expected);
    }

    void names() {
        QCOMPARE(core::StripNameChars("a$b/c\\d*e:f?g<h>i|j#k'l m.n,o\"p(q)r-s+t=u%v;w}x{y\tz"),
                 "abcdefghijklmnopqrstuvwxyz");
        QCOMPARE(core::historyLogBaseName("Replicanto"), "Replicanto");
        // "Software" is dropped as the last word before the spaces go. A name ending in "Tool"
        // keeps every word.
        QCOMPARE(core::historyLogBaseName("Alpha Beta Software"), "AlphaBeta");
        QCOMPARE(core::historyLogBaseName("Alpha Beta Tool"), "AlphaBetaTool");
    }

    void appTitle() {
        QCOMPARE(core::appTitle("Replicanto"), "Replicanto");
        // Even a two-word name loses its last word, while a single word is kept whole.
        QCOMPARE(core::appTitle("Alpha Beta"), "Alpha");
        const QString longName = "One Two Three Four Five Six Seven Eight Nine Ten Eleven";
        const QString title = core::appTitle(longName);
        QVERIFY(title.size() <= 40);
        QVERIFY(longName.startsWith(title + " "));
        // The title stops at the last whole word that fits in 40 characters: the eight kept words
        // take 39, and adding " Nine" would make 44.
        QCOMPARE(title, "One Two Three Four Five Six Seven Eight");
    }

    void errorReport() {
        // With the fifth field empty, a default prefix comes before module and procedure. The
        // second case passes its own prefix, which takes that place.
        const core::AppError e{"Path not found", "Copy", "CopyFolder", 30, {}};
        QCOMPARE(core::errorReportText(e),
                 "Path not found\nin Replicanto2021/08/31.Copy.CopyFolder at line 30\n\n"
                 "Please email screenshot of this message to support@quillmere.example");
        const core::AppError walk{"Disk error", "AddFolder", "GetSubDirectories2016", 20,
                                  "Pelmarth2021/08/31"};
        QVERIFY(core::errorReportText(walk).contains(
            "\nin Pelmarth2021/08/31.AddFolder.GetSubDirectories2016 at line 20\n"));
    }
};

QTEST_APPLESS_MAIN(TestAppIdentity)
#include "tst_app_identity.moc"
