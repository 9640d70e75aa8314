#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testing {

// A fresh folder for one test, removed afterwards, with small helpers to lay out files in it.
class TempDir {
public:
    TempDir();

    bool isValid() const { return dir_.isValid(); }
    QString path() const { return dir_.path(); }
    // The absolute path of a relative one inside the folder.
    QString path(const QString& relative) const;

    // Writes a file (making its folders); returns its absolute path.
    QString write(const QString& relative, const QByteArray& content);
    QString mkdir(const QString& relative);

    static QByteArray read(const QString& path);
    // Names in a folder (files and folders, hidden ones too), sorted.
    static QStringList entries(const QString& folder);

private:
    QTemporaryDir dir_;
};

// Makes `linkPath` a symbolic link to `target`. QFile::link makes one on Linux, but a shortcut
// (a .lnk file) on Windows, which no file call takes for a link.
bool makeLink(const QString& target, const QString& linkPath);
// Whether symbolic links can be made here: always on Linux; on Windows only with the right to
// (developer mode or an administrator), and never under Wine.
bool linksCanBeMade();

} // namespace testing

// Skips a check that needs symbolic links where they cannot be made.
#define TESTING_SKIP_WITHOUT_LINKS()                                                               \
    do {                                                                                           \
        if (!testing::linksCanBeMade())                                                            \
            QSKIP("symbolic links cannot be made here");                                           \
    } while (false)
