#include "core/folder_walk.h"

#include "core/file_system.h"
#include "core/paths.h"
#include "core/wildcard.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace core {

namespace {

constexpr int kDirectory = 16;
constexpr int kHidden = 2;
constexpr int kSystem = 4;
constexpr int kReadOnly = 1;
constexpr int kArchive = 32;
constexpr int kReparsePoint = 1024;

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};

using FolderId = std::pair<dev_t, ino_t>;

// Hidden + system folders (with or without the reparse bit) are the system's own; a root folder
// never is. Linux has no system bit, so here this only keeps the rule in one place.
bool isProtected(const QString& folder, const struct stat& st) {
    if (folder == QStringLiteral("/"))
        return false;
    const int attributes = windowsAttributes(LastPathPart(folder.chopped(1)), st, false);
    return attributes == (kHidden | kSystem | kDirectory) ||
           attributes == (kHidden | kSystem | kDirectory | kReparsePoint);
}

struct SubFolder {
    QString name;
    FolderId id;
};

// The sub-folders of one folder, sorted by name; nullopt with errno when it cannot be listed.
std::optional<std::vector<SubFolder>> subFolders(const QByteArray& folder, int& error,
                                                 const std::function<void()>& yield) {
    std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.constData()));
    if (!dir) {
        error = errno;
        return std::nullopt;
    }
    const int fd = ::dirfd(dir.get());
    std::vector<SubFolder> found;
    errno = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        const unsigned char type = entry->d_type;
        if (type == DT_DIR || type == DT_LNK || type == DT_UNKNOWN) {
            const QByteArray raw(entry->d_name);
            struct stat st {};
            if (raw != "." && raw != ".." && ::fstatat(fd, entry->d_name, &st, 0) == 0 &&
                S_ISDIR(st.st_mode) && raw.size() < NAME_MAX) {
                const QString name = QFile::decodeName(raw);
                if (!HasBadNameChars(name))
                    found.push_back({name, {st.st_dev, st.st_ino}});
            }
            if (yield)
                yield();
        }
        errno = 0;
    }
    if (errno != 0) {
        error = errno;
        return std::nullopt;
    }
    std::sort(found.begin(), found.end(), [](const SubFolder& a, const SubFolder& b) {
        const int c = a.name.compare(b.name, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a.name < b.name;
    });
    return found;
}

} // namespace

int windowsAttributes(const QString& name, const struct stat& target, bool isLink) {
    int attributes = 0;
    if (S_ISDIR(target.st_mode))
        attributes |= kDirectory;
    else if (S_ISREG(target.st_mode))
        attributes |= kArchive;
    if (name.startsWith(QLatin1Char('.')) && name != QLatin1String(".") &&
        name != QLatin1String(".."))
        attributes |= kHidden;
    if (!(target.st_mode & S_IWUSR))
        attributes |= kReadOnly;
    if (isLink)
        attributes |= kReparsePoint;
    return attributes;
}

std::optional<int> FileAttributes(const QString& path) {
    if (path.isEmpty())
        return std::nullopt;
    const QByteArray raw = QFile::encodeName(path);
    struct stat link {};
    struct stat target {};
    if (::lstat(raw.constData(), &link) != 0)
        return std::nullopt;
    const bool isLink = S_ISLNK(link.st_mode);
    if (isLink && ::stat(raw.constData(), &target) != 0)
        target = link;
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(separatorOf()))
        trimmed.chop(1);
    return windowsAttributes(LastPathPart(trimmed), isLink ? target : link, isLink);
}

bool HasBadNameChars(const QString& name) {
    if (QFile::decodeName(QFile::encodeName(name)) != name)
        return true;
    for (const QChar c : name) {
        const ushort code = c.unicode();
        if (code < 32 || (code >= 127 && code <= 159) || c == QChar::ReplacementCharacter)
            return true;
    }
    return false;
}

bool IsBadPath(const QString& path) {
    return !FileAttributes(path).has_value() || QFile::decodeName(QFile::encodeName(path)) != path;
}

void GetSubDirectories2016(QStringList& folders, bool recurse, const WalkHooks& hooks) {
    Trap trap(hooks.reportError, QStringLiteral("AddFolder"),
              QStringLiteral("GetSubDirectories2016"));
    const QChar sep = separatorOf();
    std::set<FolderId> visited;
    for (const QString& f : folders) {
        struct stat st {};
        if (::stat(QFile::encodeName(f).constData(), &st) == 0)
            visited.insert({st.st_dev, st.st_ino});
    }

    QStringList level = folders;
    QStringList* removeFrom = &folders;
    QStringList found; // every level below the starting folders, in order
    for (;;) {
        QStringList next;
        for (const QString& folder : std::as_const(level)) {
            const QByteArray raw = QFile::encodeName(folder);
            struct stat st {};
            if (::stat(raw.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
                continue;
            if (raw.size() >= PATH_MAX)
                continue;
            if (hooks.yield)
                hooks.yield();
            if (isProtected(folder, st))
                continue;
            int error = 0;
            const auto subs = subFolders(raw, error, hooks.yield);
            if (!subs) {
                if (error == EACCES || error == EPERM || error == ENOENT || error == ENOTDIR) {
                    removeFrom->removeOne(folder);
                } else {
                    trap.report(20, QStringLiteral("The folder %1 could not be listed: %2")
                                        .arg(folder, systemMessage(error)));
                }
                continue;
            }
            for (const SubFolder& sub : *subs) {
                if (!visited.insert(sub.id).second)
                    continue; // reached before: a link back up the tree, or a second way in
                next.append(folder + sub.name + sep);
            }
        }
        // Protected sub-folders stay out of the result as well as unwalked.
        const qsizetype start = found.size();
        found.append(next);
        if (!recurse || next.isEmpty())
            break;
        level = found.mid(start);
        removeFrom = &found;
    }
    for (const QString& g : std::as_const(found)) {
        struct stat st {};
        if (::stat(QFile::encodeName(g).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
            !isProtected(g, st))
            folders.append(g);
    }
}

QStringList filesInFolders(const QStringList& folders, const QString& pattern,
                           const WalkHooks& hooks) {
    const QChar sep = separatorOf();
    QStringList paths;
    for (const QString& folder : folders) {
        if (hooks.yield)
            hooks.yield();
        const QString dir = folder.endsWith(sep) ? folder : folder + sep;
        const QByteArray rawDir = QFile::encodeName(dir);
        const auto names = regularFileNames(rawDir);
        if (!names)
            continue;
        for (const QByteArray& raw : *names) {
            if (raw.startsWith('~'))
                continue;
            const QString name = QFile::decodeName(raw);
            // A name that does not come back to the same bytes could never be opened again.
            if (QFile::encodeName(name) != raw || !matchesWindowsPattern(name, pattern))
                continue;
            if (raw.startsWith('.')) {
                // Only a hidden file can be exactly hidden + archive; those stay out.
                struct stat st {};
                if (::stat((rawDir + raw).constData(), &st) != 0 ||
                    windowsAttributes(name, st, false) == (kHidden | kArchive))
                    continue;
            }
            paths.append(NormalizePath(dir + name));
        }
    }
    return paths;
}

} // namespace core
