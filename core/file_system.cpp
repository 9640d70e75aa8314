#include "core/file_system.h"

#include "core/atomic_copy.h"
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

PathKind pathKind(const QString& path) {
    const auto st = statOf(path);
    if (!st)
        return PathKind::kNothing;
    if (S_ISREG(st->st_mode))
        return PathKind::kFile;
    return S_ISDIR(st->st_mode) ? PathKind::kFolder : PathKind::kOther;
}

bool IsExistingFile(const QString& path) {
    return pathKind(path) == PathKind::kFile;
}

bool IsExistingFolder(const QString& path) {
    return pathKind(path) == PathKind::kFolder;
}

bool PathExists(const QString& path) {
    return statOf(path).has_value();
}

QString missingReason(const QString& path, const QString& whenAbsent) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0)
        return {};
    if (errno != ENOENT && errno != ENOTDIR)
        return systemMessage(errno);
    // A name that came in with bytes no text could hold has lost them on the way here.
    if (path.contains(QChar::ReplacementCharacter))
        return reason::kBadName;
    return whenAbsent;
}

namespace {

// What a folder listing keeps of an entry.
enum class Kind { kSkip, kFile, kLink };

// Regular files, and links to them, count as files; with `links` set, a link of any kind is
// kept as a link instead and never followed.
Kind kindOf(int dirFd, const dirent* entry, bool links) {
    switch (entry->d_type) {
    case DT_REG:
        return Kind::kFile;
    case DT_LNK:
        if (links)
            return Kind::kLink;
        return isRegularEntry(dirFd, entry) ? Kind::kFile : Kind::kSkip;
    case DT_UNKNOWN: {
        struct stat st {};
        if (::fstatat(dirFd, entry->d_name, &st, links ? AT_SYMLINK_NOFOLLOW : 0) != 0)
            return Kind::kSkip;
        if (S_ISLNK(st.st_mode))
            return Kind::kLink;
        return S_ISREG(st.st_mode) ? Kind::kFile : Kind::kSkip;
    }
    default:
        return Kind::kSkip;
    }
}

std::optional<FolderListing> listEntries(const QByteArray& folder, bool links, int* error) {
    std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.constData()));
    if (!dir) {
        if (error)
            *error = errno;
        return std::nullopt;
    }

    FolderListing entries;
    const int fd = ::dirfd(dir.get());
    errno = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        const Kind kind = kindOf(fd, entry, links);
        if (kind != Kind::kSkip)
            entries.add(QByteArrayView(entry->d_name), kind == Kind::kLink);
        errno = 0;
    }
    if (errno != 0) {
        if (error)
            *error = errno;
        return std::nullopt;
    }
    entries.sortByName();
    entries.squeeze();
    return entries;
}

} // namespace

std::optional<std::vector<QByteArray>> regularFileNames(const QByteArray& folder, int* error) {
    auto entries = listEntries(folder, false, error);
    if (!entries)
        return std::nullopt;
    std::vector<QByteArray> names;
    names.reserve(entries->size());
    for (std::size_t i = 0; i < entries->size(); ++i)
        names.push_back(entries->name(i).toByteArray());
    return names;
}

std::optional<FolderListing> filesAndLinks(const QByteArray& folder, int* error) {
    return listEntries(folder, true, error);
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
