#include "core/folder_walk.h"

#include "core/file_system.h"
#include "core/paths.h"
#include "core/report_steps.h"
#include "core/wildcard.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>

namespace core {

namespace {

namespace files = platform::files;

constexpr int kDirectory = 16;
constexpr int kHidden = 2;
constexpr int kSystem = 4;
constexpr int kReadOnly = 1;
constexpr int kArchive = 32;
constexpr int kReparsePoint = 1024;

// The longest path also counts the NUL that ends it, so a usable path is shorter than it.
bool nameFits(const char* name) {
    return std::strlen(name) <= size_t(files::longestName());
}

bool pathFits(const QString& path) {
    return QFile::encodeName(path).size() < files::longestPath();
}

using FolderId = std::pair<std::uint64_t, std::uint64_t>; // disk and file id

// Hidden + system folders (with or without the reparse bit) are the system's own; a root folder
// never is. Linux has no system bit, so here this only keeps the rule in one place.
bool isProtected(const QString& folder, const files::Status& st) {
    if (folder == QStringLiteral("/"))
        return false;
    const int attributes = windowsAttributes(LastPathPart(folder.chopped(1)), st, false);
    return attributes == (kHidden | kSystem | kDirectory) ||
           attributes == (kHidden | kSystem | kDirectory | kReparsePoint);
}

struct SubFolder {
    QString name;
    FolderId id;
    files::Status status; // its kind, permissions and attributes
};

// Which files a walk keeps, and how they are named: the full path, for folder trees whose files
// are added to a list.
struct FileFilter {
    QString pattern;
    bool everything; // "*.*" or "*": no need to match
};

struct Listing {
    std::vector<SubFolder> folders;
    QStringList files; // full paths, sorted by name
};

bool isAscii(const char* raw) {
    for (; *raw; ++raw)
        if (*raw & 0x80)
            return false;
    return true;
}

// The path of a file the filter keeps, or nothing: "~" names, names that do not come back to
// the same bytes (they could never be opened again), names the pattern does not take, and
// files that are exactly hidden + archive are left out.
std::optional<QString> keptFile(int dirFd, const QString& dir, const char* raw,
                                const FileFilter& filter, QStringDecoder& decode) {
    if (raw[0] == '~')
        return std::nullopt;
    // The path is decoded straight into place: one allocation per file kept.
    const QByteArrayView bytes(raw);
    QString path(dir.size() + bytes.size(), Qt::Uninitialized);
    std::copy(dir.cbegin(), dir.cend(), path.data());
    const QChar* end = decode.appendToBuffer(path.data() + dir.size(), bytes);
    path.truncate(end - path.constData());
    const QStringView name = QStringView(path).mid(dir.size());
    if (!isAscii(raw) && QFile::encodeName(name.toString()) != raw)
        return std::nullopt;
    if (!filter.everything && !matchesWindowsPattern(name, filter.pattern))
        return std::nullopt;
    if (raw[0] == '.') {
        // Only a hidden file can be exactly hidden + archive.
        files::Status st;
        if (files::statusAt(dirFd, raw, &st, true) != 0 ||
            windowsAttributes(name.toString(), st, false) == (kHidden | kArchive))
            return std::nullopt;
    }
    return path;
}

// One read of a folder: its usable sub-folders and, with a filter, the files it keeps, each
// sorted by name. nullopt with `error` set when the folder cannot be listed.
std::optional<Listing> listFolder(const QString& path, std::uint64_t device, int& error,
                                  const std::function<void()>& yield, const FileFilter* filter) {
    const QByteArray raw = QFile::encodeName(path);
    files::FolderReader dir(raw.constData());
    if (!dir.isOpen()) {
        error = dir.error();
        return std::nullopt;
    }
    const QChar sep = separatorOf();
    const QString prefix = path.endsWith(sep) ? path : path + sep;
    const int fd = dir.fd();
    Listing listing;
    auto keepFolder = [&](const char* name, FolderId id, const files::Status& status) {
        const QString decoded = QFile::decodeName(name);
        if (nameFits(name) && !HasBadNameChars(decoded))
            listing.folders.push_back({decoded, id, status});
    };
    QStringDecoder decode(QStringConverter::System, QStringConverter::Flag::Stateless);
    auto keepFile = [&](const char* name) {
        if (auto kept = keptFile(fd, prefix, name, *filter, decode))
            listing.files.append(std::move(*kept));
    };
    files::Status plainFolder;
    plainFolder.kind = files::Kind::kFolder;
    plainFolder.permissions = 0755;
    while (const files::FolderReader::Entry* entry = dir.next()) {
        const char* name = entry->name;
        const files::Kind kind = entry->kind;
        if (kind == files::Kind::kFile) {
            if (filter)
                keepFile(name);
        } else if (kind == files::Kind::kFolder && entry->fileId != 0) {
            // A real folder: the listing says enough, no stat needed. (A mount point shows the
            // inode it covers; at worst a loop through one is walked once more.)
            keepFolder(name, {device, entry->fileId}, plainFolder);
        } else if (kind == files::Kind::kLink || kind == files::Kind::kOther ||
                   kind == files::Kind::kFolder) {
            files::Status st;
            if (files::statusAt(fd, name, &st, true) == 0) {
                if (st.isFolder())
                    keepFolder(name, {st.device, st.fileId}, st);
                else if (st.isFile() && filter)
                    keepFile(name);
            }
            if (yield)
                yield();
        }
    }
    if (dir.error() != 0) {
        error = dir.error();
        return std::nullopt;
    }
    std::sort(listing.folders.begin(), listing.folders.end(),
              [](const SubFolder& a, const SubFolder& b) { return lessByName(a.name, b.name); });
    // Paths in one folder share their start, so sorting them sorts their names.
    std::sort(listing.files.begin(), listing.files.end(), lessByName);
    return listing;
}

// A folder met on the way, with what its parent's listing told about it.
struct Found {
    QString path;
    files::Status status;
    std::uint64_t device;
    size_t node;       // its place in the walk's PathNodes
    bool gone = false; // could not be listed: left out of the result
};

// Every folder a walk has met, each with the one it was reached from: the way back from a folder
// to its starting folder is the chain of folders that a link back up the tree would lead into
// again.
struct PathNode {
    FolderId id;
    size_t parent;
};
constexpr size_t kNoParent = SIZE_MAX;

bool onTheWayDown(const std::vector<PathNode>& nodes, size_t node, FolderId id) {
    for (; node != kNoParent; node = nodes[node].parent)
        if (nodes[node].id == id)
            return true;
    return false;
}

struct Read {
    std::optional<Listing> listing;
    int error = 0; // 0 without a listing: not to be looked into
};

// Reads every folder of one level. Listing folders is mostly the kernel's work, so two threads
// share a large level; only the calling thread lets the window work meanwhile.
std::vector<Read> readLevel(const std::vector<Found>& level, const std::function<void()>& yield,
                            const FileFilter* filter) {
    std::vector<Read> reads(level.size());
    std::atomic<size_t> next{0};
    auto work = [&](bool caller) {
        for (size_t i; (i = next.fetch_add(1)) < level.size();) {
            const Found& folder = level[i];
            if (!pathFits(folder.path) || isProtected(folder.path, folder.status))
                continue;
            if (caller && yield)
                yield();
            reads[i].listing = listFolder(folder.path, folder.device, reads[i].error,
                                          caller ? yield : std::function<void()>(), filter);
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

// The walk behind appendSubfolders; with a filter it also gathers the files each folder
// keeps, in the order of the folder set.
void walk(QStringList& folders, bool recurse, const WalkHooks& hooks, const FileFilter* filter,
          QStringList* files) {
    // This procedure has always signed its reports with a name of its own.
    Trap trap(hooks.reportError, QStringLiteral("AddFolder"),
              QStringLiteral("GetSubDirectories2016"), QStringLiteral("Pelmarth2021/08/31"));
    const QChar sep = separatorOf();
    // Only the folders between a starting folder and the one being read guard against loops: a
    // second way into a folder elsewhere (a link to a sibling, a bind mount) is walked again and
    // brings its folders and files a second time, as the lists keep duplicates. The check runs
    // here, on the calling thread, after a level has been read.
    std::vector<PathNode> nodes;
    std::vector<Found> level;
    for (const QString& f : folders) {
        files::Status st;
        if (files::status(QFile::encodeName(f).constData(), &st) != 0 || !st.isFolder())
            continue;
        nodes.push_back({{st.device, st.fileId}, kNoParent});
        level.push_back({f, st, st.device, nodes.size() - 1});
    }

    std::vector<Found> found; // every level below the starting folders, in order
    bool first = true;
    while (!level.empty()) {
        std::vector<Read> reads = readLevel(level, hooks.yield, filter);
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
                    trap.report(kFolderWalkSteps[FolderWalkStep::ListFolder],
                                QStringLiteral("The folder %1 could not be listed: %2")
                                    .arg(folder.path, systemMessage(read.error)));
                }
                continue;
            }
            if (files)
                files->append(std::move(read.listing->files));
            for (const SubFolder& sub : read.listing->folders) {
                if (onTheWayDown(nodes, folder.node, sub.id))
                    continue; // a link back up the tree: walking it would never end
                nodes.push_back({sub.id, folder.node});
                next.push_back(
                    {folder.path + sub.name + sep, sub.status, sub.id.first, nodes.size() - 1});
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
        if (!g.gone && !isProtected(g.path, g.status))
            folders.append(g.path);
    }
}

FileFilter filterFor(const QString& pattern) {
    return {pattern, pattern == QLatin1String("*.*") || pattern == QLatin1String("*")};
}

} // namespace

int windowsAttributes(const QString& name, const files::Status& target, bool isLink) {
    if (target.attributes != 0) // the system's own
        return int(target.attributes &
                   (kDirectory | kHidden | kSystem | kReadOnly | kArchive | kReparsePoint));
    int attributes = 0;
    if (target.isFolder())
        attributes |= kDirectory;
    else if (target.isFile())
        attributes |= kArchive;
    if (name.startsWith(QLatin1Char('.')) && name != QLatin1String(".") &&
        name != QLatin1String(".."))
        attributes |= kHidden;
    if (!(target.permissions & 0200))
        attributes |= kReadOnly;
    if (isLink)
        attributes |= kReparsePoint;
    return attributes;
}

std::optional<int> FileAttributes(const QString& path) {
    if (path.isEmpty())
        return std::nullopt;
    const QByteArray raw = QFile::encodeName(path);
    files::Status link;
    files::Status target;
    if (files::status(raw.constData(), &link, false) != 0)
        return std::nullopt;
    const bool isLink = link.isLink();
    if (isLink && files::status(raw.constData(), &target) != 0)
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

void appendSubfolders(QStringList& folders, bool recurse, const WalkHooks& hooks) {
    walk(folders, recurse, hooks, nullptr, nullptr);
}

QStringList filesInTree(const QString& folder, const QString& pattern, const WalkHooks& hooks) {
    const FileFilter filter = filterFor(pattern);
    QStringList folders{joinPath(folder, {})};
    QStringList files;
    walk(folders, true, hooks, &filter, &files);
    return files;
}

} // namespace core
