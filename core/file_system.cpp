#include "core/file_system.h"

#include "core/paths.h"
#include "core/wildcard.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace core {

namespace {

std::optional<struct stat> statOf(const QString& path) {
    if (path.isEmpty())
        return std::nullopt;
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return st;
}

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};

bool isRegularEntry(int dirFd, const dirent* entry) {
    switch (entry->d_type) {
    case DT_REG:
        return true;
    case DT_LNK:
    case DT_UNKNOWN: {
        struct stat st {};
        return ::fstatat(dirFd, entry->d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
    }
    default:
        return false;
    }
}

} // namespace

bool IsExistingFile(const QString& path) {
    const auto st = statOf(path);
    return st && S_ISREG(st->st_mode);
}

bool IsExistingFolder(const QString& path) {
    const auto st = statOf(path);
    return st && S_ISDIR(st->st_mode);
}

bool PathExists(const QString& path) {
    return statOf(path).has_value();
}

std::optional<std::vector<QByteArray>> regularFileNames(const QByteArray& folder, int* error) {
    std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.constData()));
    if (!dir) {
        if (error)
            *error = errno;
        return std::nullopt;
    }

    struct Named {
        QString key;
        QByteArray raw;
    };
    std::vector<Named> found;
    const int fd = ::dirfd(dir.get());
    errno = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        if (isRegularEntry(fd, entry)) {
            QByteArray raw(entry->d_name);
            found.push_back({QFile::decodeName(raw), std::move(raw)});
        }
        errno = 0;
    }
    if (errno != 0) {
        if (error)
            *error = errno;
        return std::nullopt;
    }

    // Listings come sorted by name, letter case ignored, as users know them from other systems.
    std::sort(found.begin(), found.end(), [](const Named& a, const Named& b) {
        return lessByName(a.key, b.key) || (a.key == b.key && a.raw < b.raw);
    });
    std::vector<QByteArray> names;
    names.reserve(found.size());
    for (auto& n : found)
        names.push_back(std::move(n.raw));
    return names;
}

QStringList ListFilesInFolder(const QString& folder, const QString& pattern) {
    const QChar sep = separatorOf();
    const QString dir = folder.endsWith(sep) ? folder : folder + sep;
    const auto raw = regularFileNames(QFile::encodeName(dir));
    QStringList names;
    if (!raw)
        return names;
    for (const QByteArray& r : *raw) {
        const QString name = QFile::decodeName(r);
        // A name that does not survive the trip through QString could not be opened again.
        if (matchesWindowsPattern(name, pattern) && IsExistingFile(dir + name))
            names.append(name);
    }
    return names;
}

bool ForceDeleteFile(const QString& path) {
    // On Linux the permission bits of a file do not guard its deletion (the folder's do), so
    // one unlink covers read-only files too.
    if (path.isEmpty())
        return false;
    return ::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT;
}

bool lessByName(const QString& a, const QString& b) {
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

QString systemMessage(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace core
