/*
 * Table-driven checks of the path helpers in both styles: how NormalizePath collapses separator
 * runs, the split into folder part and last part, joinPath, and how matchesWindowsPattern matches
 * names. Each _data slot lists rows, and its partner slot fetches them and compares one call's
 * result with the expected value.
 */
#include "core/paths.h"
#include "core/wildcard.h"

#include <QTest>

using core::PathStyle;

// Lets PathStyle be a QTest column type that travels through QFETCH.
Q_DECLARE_METATYPE(core::PathStyle)

class TestPaths : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void normalizePath_data() {
        QTest::addColumn<PathStyle>("style");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        const auto win = PathStyle::Windows;
        const auto posix = PathStyle::Posix;
        QTest::newRow("win plain") << win << R"(C:\data\file.txt)"
                                   << R"(C:\data\file.txt)";
        // Inside a Windows path each pair of backslashes becomes one, and an odd one left over
        // stays: 2 gives 1, 3 gives 2 (one pair plus one) and 4 gives 2.
        QTest::newRow("win doubled") << win << R"(C:\data\\file.txt)"
                                     << R"(C:\data\file.txt)";
        QTest::newRow("win three") << win << R"(C:\data\\\file.txt)"
                                   << R"(C:\data\\file.txt)";
        QTest::newRow("win four") << win << R"(C:\\\\x)"
                                  << R"(C:\\x)";
        // At the start the run becomes exactly two backslashes whatever its length: 2 stays, 3 and
        // 5 become 2, and even a single one grows to 2.
        QTest::newRow("win unc kept") << win << R"(\\server\share)"
                                      << R"(\\server\share)";
        QTest::newRow("win three lead") << win << R"(\\\server\\a)"
                                        << R"(\\server\a)";
        QTest::newRow("win one lead") << win << R"(\x)"
                                      << R"(\\x)";
        QTest::newRow("win only seps") << win << R"(\\\\\)"
                                       << R"(\\)";
        QTest::newRow("win empty") << win << ""
                                   << "";
        // Windows style touches only backslashes, so forward slashes pass through as written.
        QTest::newRow("win slash kept") << win << "C:/a//b"
                                        << "C:/a//b";
        QTest::newRow("posix plain") << posix << "/data/file.txt"
                                     << "/data/file.txt";
        // Posix style collapses pairs inside the path the same way, so three slashes give two. A
        // leading run of any length becomes one slash, and a trailing slash is kept.
        QTest::newRow("posix doubled") << posix << "/data//file.txt"
                                       << "/data/file.txt";
        QTest::newRow("posix three") << posix << "a///b"
                                     << "a//b";
        QTest::newRow("posix lead run") << posix << "///etc//x"
                                        << "/etc/x";
        QTest::newRow("posix only seps") << posix << "////"
                                         << "/";
        QTest::newRow("posix relative") << posix << "a//b/"
                                        << "a/b/";
        QTest::newRow("posix empty") << posix << ""
                                     << "";
    }
    void normalizePath() {
        QFETCH(PathStyle, style);
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(core::NormalizePath(path, style), expected);
    }

    void pathParts_data() {
        QTest::addColumn<PathStyle>("style");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("last");
        const auto win = PathStyle::Windows;
        const auto posix = PathStyle::Posix;
        // The folder part keeps its trailing separator and the last part is the rest. A path that
        // ends in a separator has an empty last part.
        QTest::newRow("win file") << win << R"(C:\test\report.xls)"
                                  << R"(C:\test\)"
                                  << "report.xls";
        QTest::newRow("win folder") << win << R"(C:\data\photos\)"
                                    << R"(C:\data\photos\)"
                                    << "";
        QTest::newRow("win bare") << win << "report.xls"
                                  << ""
                                  << "report.xls";
        // Each style splits only on its own separator, so a path that uses the other one is all
        // last part.
        QTest::newRow("win slash") << win << "C:/a/b"
                                   << ""
                                   << "C:/a/b";
        QTest::newRow("posix file") << posix << "/test/report.xls"
                                    << "/test/"
                                    << "report.xls";
        QTest::newRow("posix folder") << posix << "/data/photos/"
                                      << "/data/photos/"
                                      << "";
        QTest::newRow("posix root") << posix << "/"
                                    << "/"
                                    << "";
        QTest::newRow("posix bare") << posix << "report.xls"
                                    << ""
                                    << "report.xls";
        QTest::newRow("posix backslash") << posix << R"(a\b)"
                                         << ""
                                         << R"(a\b)";
        QTest::newRow("empty") << posix << ""
                               << ""
                               << "";
    }
    void pathParts() {
        QFETCH(PathStyle, style);
        QFETCH(QString, path);
        QFETCH(QString, folder);
        QFETCH(QString, last);
        QCOMPARE(core::PathFolderPart(path, style), folder);
        QCOMPARE(core::LastPathPart(path, style), last);
    }

    void joinPath() {
        QCOMPARE(core::joinPath("/backup/", "a.txt", PathStyle::Posix), "/backup/a.txt");
        QCOMPARE(core::joinPath("/backup", "a.txt", PathStyle::Posix), "/backup/a.txt");
        // A separator is added only where the folder lacks one. An empty name leaves the folder
        // with its trailing separator.
        QCOMPARE(core::joinPath("/backup", "", PathStyle::Posix), "/backup/");
        QCOMPARE(core::joinPath(R"(D:\backup)", "a", PathStyle::Windows), R"(D:\backup\a)");
        // An empty folder must not turn a name into a path at the root.
        QCOMPARE(core::joinPath("", "a.txt", PathStyle::Posix), "a.txt");
    }

    void windowsPattern_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("matches");
        QTest::newRow("star dot star") << "a.txt"
                                       << "*.*" << true;
        // "*.*" also matches names with no dot and names that start with one.
        QTest::newRow("star dot star, no dot") << "README"
                                               << "*.*" << true;
        QTest::newRow("hidden") << ".profile"
                                << "*.*" << true;
        QTest::newRow("case ignored") << "A.TXT"
                                      << "*.txt" << true;
        QTest::newRow("other ext") << "a.txt"
                                   << "*.doc" << false;
        // The pattern must cover the whole name, so a later extension fails.
        QTest::newRow("ext must end") << "a.txt.bak"
                                      << "*.txt" << false;
        // A trailing ".*" may match nothing, so "readme" matches.
        QTest::newRow("name dot star") << "readme"
                                       << "readme.*" << true;
        QTest::newRow("question") << "abc"
                                  << "a?c" << true;
        QTest::newRow("question needs one") << "ac"
                                            << "a?c" << false;
        // The star has to get past the first dot, because ".gz" appears only at the end of
        // ".tar.gz".
        QTest::newRow("backtrack") << "x.tar.gz"
                                   << "*.gz" << true;
        QTest::newRow("literal") << "abc"
                                 << "abd" << false;
        // An empty pattern matches no name.
        QTest::newRow("empty pattern") << "abc"
                                       << "" << false;
    }
    void windowsPattern() {
        QFETCH(QString, name);
        QFETCH(QString, pattern);
        QFETCH(bool, matches);
        QCOMPARE(core::matchesWindowsPattern(name, pattern), matches);
    }
};

QTEST_APPLESS_MAIN(TestPaths)
#include "tst_paths.moc"
