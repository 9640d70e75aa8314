#include "core/folder_walk.h"

#include "core/file_system.h"
#include "core/paths.h"
#include "core/wildcard.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <thread>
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
bool isProtected(const QString& folder, mode_t mode) {
    if (folder == QStringLiteral("/"))
        return false;
    struct stat st {};
    st.st_mode = mode;
    const int attributes = windowsAttributes(LastPathPart(folder.chopped(1)), st, false);
    return attributes == (kHidden | kSystem | kDirectory) ||
           attributes == (kHidden | kSystem | kDirectory | kReparsePoint);
}

struct SubFolder {
    QString name;
    FolderId id;
    mode_t mode;
};

struct Listing {
    std::vector<SubFolder> folders;
    std::vector<ListedFile> files;
};

bool byName(const QString& a, const QString& b) {
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

bool isAscii(const QByteArray& raw) {
    return std::all_of(raw.begin(), raw.end(), [](char c) { return (c & 0x80) == 0; });
}

// One read of a folder: its usable sub-folders and (when asked) its regular files, each sorted
// by name. nullopt with `error` set when the folder cannot be listed.
std::optional<Listing> listFolder(const QByteArray& folder, dev_t device, int& error,
                                  const std::function<void()>& yield, bool wantFiles) {
    std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.constData()));
    if (!dir) {
        error = errno;
        return std::nullopt;
    }
    const int fd = ::dirfd(dir.get());
    Listing listing;
    auto keepFolder = [&](const char* raw, FolderId id, mode_t mode) {
        const QString name = QFile::decodeName(raw);
        if (std::strlen(raw) < NAME_MAX && !HasBadNameChars(name))
            listing.folders.push_back({name, id, mode});
    };
    auto keepFile = [&](const char* raw) {
        const QByteArray bytes(raw);
        // ASCII names need no second copy of their bytes.
        listing.files.push_back({QFile::decodeName(bytes), isAscii(bytes) ? QByteArray() : bytes});
    };
    errno = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        const char* name = entry->d_name;
        const unsigned char type = entry->d_type;
        if (type == DT_REG) {
            if (wantFiles)
                keepFile(name);
        } else if (type == DT_DIR) {
            // A real folder: the listing says enough, no stat needed. (A mount point shows the
            // inode it covers; at worst a loop through one is walked once more.)
            if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0)
                keepFolder(name, {device, entry->d_ino}, S_IFDIR | 0755);
        } else if (type == DT_LNK || type == DT_UNKNOWN) {
            struct stat st {};
            if (::fstatat(fd, name, &st, 0) == 0) {
                if (S_ISDIR(st.st_mode) && std::strcmp(name, ".") != 0 &&
                    std::strcmp(name, "..") != 0)
                    keepFolder(name, {st.st_dev, st.st_ino}, st.st_mode);
                else if (S_ISREG(st.st_mode) && wantFiles)
                    keepFile(name);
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
    std::sort(listing.folders.begin(), listing.folders.end(),
              [](const SubFolder& a, const SubFolder& b) { return byName(a.name, b.name); });
    std::sort(listing.files.begin(), listing.files.end(),
              [](const ListedFile& a, const ListedFile& b) { return byName(a.name, b.name); });
    return listing;
}

// A folder met on the way, with what its parent's listing told about it.
struct Found {
    QString path;
    mode_t mode;
    dev_t device;
    bool gone = false; // could not be listed: left out of the result
};

struct Read {
    std::optional<Listing> listing;
    int error = 0; // 0 without a listing: not to be looked into
};

// Reads every folder of one level. Listing folders is mostly the kernel's work, so two threads
// share a large level; only the calling thread lets the window work meanwhile.
std::vector<Read> readLevel(const std::vector<Found>& level, const std::function<void()>& yield,
                            bool wantFiles) {
    std::vector<Read> reads(level.size());
    std::atomic<size_t> next{0};
    auto work = [&](bool caller) {
        for (size_t i; (i = next.fetch_add(1)) < level.size();) {
            const Found& folder = level[i];
            const QByteArray raw = QFile::encodeName(folder.path);
            if (raw.size() >= PATH_MAX || isProtected(folder.path, folder.mode))
                continue;
            if (caller && yield)
                yield();
            reads[i].listing = listFolder(raw, folder.device, reads[i].error,
                                          caller ? yield : std::function<void()>(), wantFiles);
        }
    };
    constexpr size_t kWorthAThread = 64;
    if (level.size() >= kWorthAThread && std::thread::hardware_concurrency() > 1) {
        std::thread helper(work, false);
        work(true);
        helper.join();
    } else {
        work(true);
    }
    return reads;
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

void GetSubDirectories2016(QStringList& folders, bool recurse, const WalkHooks& hooks,
                           FolderFiles* files) {
    Trap trap(hooks.reportError, QStringLiteral("AddFolder"),
              QStringLiteral("GetSubDirectories2016"));
    const QChar sep = separatorOf();

    std::set<FolderId> visited;
    std::vector<Found> level;
    for (const QString& f : folders) {
        struct stat st {};
        if (::stat(QFile::encodeName(f).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            continue;
        visited.insert({st.st_dev, st.st_ino});
        level.push_back({f, st.st_mode, st.st_dev});
    }

    std::vector<Found> found; // every level below the starting folders, in order
    bool first = true;
    while (!level.empty()) {
        std::vector<Read> reads = readLevel(level, hooks.yield, files != nullptr);
        std::vector<Found> next;
        for (size_t i = 0; i < level.size(); ++i) {
            Found& folder = level[i];
            Read& read = reads[i];
            if (!read.listing) {
                if (read.error == 0) {
                    // too long, or protected: not looked into
                } else if (read.error == EACCES || read.error == EPERM || read.error == ENOENT ||
                           read.error == ENOTDIR) {
                    folder.gone = true;
                    if (first)
                        folders.removeOne(folder.path);
                } else {
                    trap.report(20, QStringLiteral("The folder %1 could not be listed: %2")
                                        .arg(folder.path, systemMessage(read.error)));
                }
                continue;
            }
            if (files)
                files->insert(folder.path, std::move(read.listing->files));
            for (const SubFolder& sub : read.listing->folders) {
                if (!visited.insert(sub.id).second)
                    continue; // reached before: a link back up the tree, or a second way in
                next.push_back({folder.path + sub.name + sep, sub.mode, sub.id.first});
            }
        }
        if (!first) {
            for (Found& f : level)
                found.push_back(std::move(f));
        }
        first = false;
        level = std::move(next);
        if (!recurse) {
            for (Found& f : level)
                found.push_back(std::move(f));
            break;
        }
    }
    // Protected folders stay out of the result as well as unwalked.
    for (const Found& g : found) {
        if (!g.gone && !isProtected(g.path, g.mode))
            folders.append(g.path);
    }
}

QStringList filesInFolders(const QStringList& folders, const QString& pattern,
                           const WalkHooks& hooks, const FolderFiles* known) {
    const QChar sep = separatorOf();
    const QString doubled(2, sep);
    const bool everything = pattern == QLatin1String("*.*") || pattern == QLatin1String("*");
    QStringList paths;
    for (const QString& folder : folders) {
        if (hooks.yield)
            hooks.yield();
        const QString dir = folder.endsWith(sep) ? folder : folder + sep;
        const QByteArray rawDir = QFile::encodeName(dir);
        std::vector<ListedFile> listed;
        const std::vector<ListedFile>* names = nullptr;
        if (known && known->contains(folder)) {
            names = &*known->find(folder);
        } else {
            int error = 0;
            auto listing = listFolder(rawDir, 0, error, {}, true);
            if (!listing)
                continue;
            listed = std::move(listing->files);
            names = &listed;
        }
        for (const ListedFile& file : *names) {
            if (file.name.startsWith(QLatin1Char('~')))
                continue;
            // A name that does not come back to the same bytes could never be opened again.
            if (!file.raw.isEmpty() && QFile::encodeName(file.name) != file.raw)
                continue;
            if (!everything && !matchesWindowsPattern(file.name, pattern))
                continue;
            if (file.name.startsWith(QLatin1Char('.'))) {
                // Only a hidden file can be exactly hidden + archive; those stay out.
                struct stat st {};
                if (::stat((rawDir + QFile::encodeName(file.name)).constData(), &st) != 0 ||
                    windowsAttributes(file.name, st, false) == (kHidden | kArchive))
                    continue;
            }
            const QString path = dir + file.name;
            paths.append(path.contains(doubled) ? NormalizePath(path) : path);
        }
    }
    return paths;
}

QStringList filesInTree(const QString& folder, const QString& pattern, const WalkHooks& hooks) {
    QStringList folders{joinPath(folder, {})};
    FolderFiles files;
    GetSubDirectories2016(folders, true, hooks, &files);
    return filesInFolders(folders, pattern, hooks, &files);
}

} // namespace core
