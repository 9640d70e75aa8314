#include "tests/support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace testing {

TempDir::TempDir()
    : dir_(QDir::tempPath() + QStringLiteral("/replicanto-test-XXXXXX")) {}

QString TempDir::path(const QString& relative) const {
    return dir_.filePath(relative);
}

QString TempDir::write(const QString& relative, const QByteArray& content) {
    QString full = path(relative);
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile file(full);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(content) != content.size())
        qFatal("cannot write test file %s", qPrintable(full));
    return full;
}

QString TempDir::mkdir(const QString& relative) {
    QString full = path(relative);
    if (!QDir().mkpath(full))
        qFatal("cannot make test folder %s", qPrintable(full));
    return full;
}

QByteArray TempDir::read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArrayLiteral("<missing>");
    return file.readAll();
}

QStringList TempDir::entries(const QString& folder) {
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace testing
