#include "core/file_system.h"

#include "core/atomic_copy.h"
#include "core/paths.h"
#include "core/wildcard.h"

#include "platform/file_calls.h"

#include <QFile>

#include <algorithm>
#include <cerrno>

namespace core {

namespace {

namespace files = platform::files;

std::optional<files::Status> statOf(const QString& path) {
    if (path.isEmpty())
        return std::nullopt;
    files::Status st;
    if (files::status(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return st;
}

bool isRegularEntry(int dirFd, const files::FolderReader::Entry& entry) {
    switch (entry.kind) {
    case files::Kind::kFile:
        return true;
    case files::Kind::kLink:
    case files::Kind::kOther: {
        files::Status st;
        return files::statusAt(dirFd, entry.name, &st, true) == 0 && st.isFile();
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
    if (st->isFile())
        return PathKind::kFile;
    return st->isFolder() ? PathKind::kFolder : PathKind::kOther;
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
    files::Status st;
    if (files::status(QFile::encodeName(path).constData(), &st) == 0)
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
enum class Kept { kSkip, kFile, kLink };

// Regular files, and links to them, count as files; with `links` set, a link of any kind is
// kept as a link instead and never followed.
Kept keptAs(int dirFd, const files::FolderReader::Entry& entry, bool links) {
    switch (entry.kind) {
    case files::Kind::kFile:
        return Kept::kFile;
    case files::Kind::kLink:
        if (links)
            return Kept::kLink;
        return isRegularEntry(dirFd, entry) ? Kept::kFile : Kept::kSkip;
    case files::Kind::kOther: {
        files::Status st;
        if (files::statusAt(dirFd, entry.name, &st, !links) != 0)
            return Kept::kSkip;
        if (st.isLink())
            return Kept::kLink;
        return st.isFile() ? Kept::kFile : Kept::kSkip;
    }
    default:
        return Kept::kSkip;
    }
}

std::optional<FolderListing> listEntries(const QByteArray& folder, bool links, int* error) {
    files::FolderReader dir(folder.constData());
    if (!dir.isOpen()) {
        if (error)
            *error = dir.error();
        return std::nullopt;
    }

    FolderListing entries;
    const int fd = dir.fd();
    while (const files::FolderReader::Entry* entry = dir.next()) {
        const Kept kept = keptAs(fd, *entry, links);
        if (kept != Kept::kSkip)
            entries.add(QByteArrayView(entry->name), kept == Kept::kLink);
    }
    if (dir.error() != 0) {
        if (error)
            *error = dir.error();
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
    return files::unlinkAt(files::kHere, QFile::encodeName(path).constData()) == 0 ||
           errno == ENOENT;
}

bool lessByName(const QString& a, const QString& b) {
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

QString systemMessage(int error) {
    return files::errorText(error);
}

} // namespace core
