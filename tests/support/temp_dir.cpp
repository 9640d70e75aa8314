/*
 * Gives each test a self-removing folder under the system temporary path and helpers that lay out
 * and read files in it, failing the program outright when a file or folder cannot be made.
 * makeLink and linksCanBeMade make real symbolic links.
 */
#include "tests/support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef _WIN32
#include <filesystem>
#include <system_error>
#endif

namespace testing {

// QTemporaryDir replaces the XXXXXX with characters that make the name unique.
TempDir::TempDir()
    : dir_(QDir::tempPath() + QStringLiteral("/replicanto-test-XXXXXX")) {}

QString TempDir::path(const QString& relative) const {
    // In the system's own notation, as the lists keep paths (backslashes on Windows).
    return QDir::toNativeSeparators(dir_.filePath(relative));
}

QString TempDir::write(const QString& relative, const QByteArray& content) {
    QString full = path(relative);
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile file(full);
    // A short write stops the program as surely as a failed open.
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

bool makeLink(const QString& target, const QString& linkPath) {
#ifdef _WIN32
    // A link to a folder is a kind of its own on Windows; one to nothing is taken for a file's.
    std::error_code error;
    const std::filesystem::path to = QDir::toNativeSeparators(target).toStdWString();
    const std::filesystem::path at = QDir::toNativeSeparators(linkPath).toStdWString();
    if (QFileInfo(target).isDir())
        std::filesystem::create_directory_symlink(to, at, error);
    else
        std::filesystem::create_symlink(to, at, error);
    // The error_code overloads report failure instead of throwing.
    return !error;
#else
    return QFile::link(target, linkPath);
#endif
}

bool linksCanBeMade() {
#ifdef _WIN32
    // Tried once per process: a real link is made in a throwaway folder and kept as true only if
    // the file system then sees it as a link.
    static const bool can = [] {
        TempDir tmp;
        return makeLink(tmp.write("target", "t"), tmp.path("link")) &&
               QFileInfo(tmp.path("link")).isSymLink();
    }();
    return can;
#else
    return true;
#endif
}

} // namespace testing
