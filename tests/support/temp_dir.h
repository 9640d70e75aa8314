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

} // namespace testing
