#include "core/copier.h"

#include "core/copy_destination.h"
#include "core/destination_disks.h"
#include "core/destination_folder.h"
#include "core/folder_run.h"
#include "core/given_up_folders.h"

#include "core/file_system.h"
#include "core/history_log.h"
#include "core/paths.h"
#include "core/shared_listings.h"
#include "core/temp_names.h"
#include "platform/clock.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <optional>

namespace core {

namespace {

bool isBlank(const QString& text) {
    return text.trimmed().isEmpty();
}

bool holdsNul(const QString& path) {
    return path.contains(QChar(0));
}

// Step numbers of CopyFolder, as its error reports name them.
enum CopyFolderLine { kListFiles = 10 };

// The files of a folder that a folder copy would try, or 1 where the folder cannot be read.
qint64 filesToCopy(const QByteArray& folder) {
    int error = 0;
    const auto entries = filesAndLinks(folder, &error);
    if (!entries)
        return 1;
    return filesTried(*entries);
}

// The files and links of a source folder, read by this copy or shared with the run's other
// writers.
std::shared_ptr<const Listing> listFolder(const CopyEnv& env, const QByteArray& folder) {
    if (env.shared.listings)
        return env.shared.listings->list(folder);
    auto listing = std::make_shared<Listing>();
    listing->entries = filesAndLinks(folder, &listing->error);
    return listing;
}

// A folder's one "not copied" counted as its `files` (at least one, so that a destination left
// out never reads as a run that went well).
CopyTally eachFileNotCopied(CopyTally tally, qint64 files) {
    files = std::max<qint64>(files, 1);
    tally.failed = files;
    for (auto& [destination, reasons] : tally.troubles)
        for (auto& [why, trouble] : reasons)
            trouble.count = files;
    return tally;
}

} // namespace

namespace {

QString sourceText(const QString& path, const QByteArray& name) {
    return name.isEmpty() ? path : joinPath(path, readableName(name));
}

} // namespace

QString TargetClaims::claim(const QByteArray& key, const QString& path, const QByteArray& name) {
    Part& part = parts_[qHash(key) % kParts];
    std::lock_guard lock(part.mutex);
    const auto at = part.holders.constFind(key);
    if (at == part.holders.cend()) {
        part.holders.insert(key, Holder{path, name});
        return {};
    }
    if (at->path == path && at->name == name)
        return {};
    // One file may come both as a file entry and as a file of a folder entry: the same source.
    QString holder = sourceText(at->path, at->name);
    return holder == sourceText(path, name) ? QString() : holder;
}

QString sameNameReason(const QString& holder) {
    return QStringLiteral("%1 is copied to the same name").arg(holder);
}

QString caseTwinReason(const QString& holder, const QString& source) {
    return QStringLiteral("%1 and %2 are one name on this disk")
        .arg(LastPathPart(holder), LastPathPart(source));
}

namespace {

// "as Phone/DCIM/IMG_0001.jpg and Holiday/DCIM/IMG_0001.jpg": the two paths from the end, up to
// the first folder where they part.
QString twoSourcesMet(const QString& holder, const QString& source) {
    const QChar sep = separatorOf();
    const QStringList a = holder.split(sep, Qt::SkipEmptyParts);
    const QStringList b = source.split(sep, Qt::SkipEmptyParts);
    qsizetype same = 0;
    while (same < a.size() && same < b.size() && a[a.size() - 1 - same] == b[b.size() - 1 - same])
        ++same;
    const auto tail = [same, sep](const QStringList& parts) {
        return parts.mid(std::max<qsizetype>(0, parts.size() - same - 1)).join(sep);
    };
    return QStringLiteral("as %1 and %2").arg(tail(a), tail(b));
}

} // namespace

CopyTally copyNotMade(const CopyEnv& env, const QString& source, const QString& target,
                      bool isFolder, const QString& why, const QString& holder,
                      const QString& kind) {
    const QString destination =
        withoutTrailingSeparators(isFolder ? target : PathFolderPart(NormalizePath(target)));
    if (env.observer.reportFailure)
        env.observer.reportFailure(source, isFolder ? destination : target, why);
    const QString stamp = env.stamp();
    logLine(env, isFolder ? folderNotCopiedLine(source, destination, stamp, why)
                          : fileNotCopiedLine(source, target, stamp, why));
    CopyTally tally;
    tally.failed = 1;
    if (holder.isEmpty()) {
        tally.troubles[destination][why].count = 1;
    } else {
        Trouble& met = tally.troubles[destination][kind];
        met.count = 1;
        met.example = twoSourcesMet(holder, source);
    }
    return tally;
}

CopyTally notTriedInGivenUp(const CopyEnv& env, const QString& destination, qint64 files) {
    env.shared.givenUp->skip(destination, files);
    CopyTally tally;
    tally.failed = files;
    tally.troubles[destination][env.shared.givenUp->reasonFor(destination)].count = files;
    return tally;
}

QString noteFailure(const CopyEnv& env, const QString& destination, const QString& why) {
    QString told = why;
    DestinationFolder* open = openDestination(env, joinPath(destination, {}));
    const QString removed = open ? removedReason(*open) : QString();
    if (open && why != reason::kCancelled && why != removed && !open->stillThere(true))
        told = removed; // whatever the write said, this is why
    if (told == systemMessage(EROFS))
        told = kDiskReadOnly;
    if (!env.shared.givenUp)
        return told;
    if (told.startsWith(reason::kNoSpace))
        env.shared.givenUp->giveUp(destination, kDiskFull);
    else if ((open && told == removed) || told == kDiskReadOnly)
        env.shared.givenUp->giveUp(destination, told);
    return told;
}

void logLine(const CopyEnv& env, const QString& line) {
    // One history writer: lines of copies made side by side never mix.
    static std::mutex writing;
    try {
        const std::lock_guard lock(writing);
        if (env.writer.muted && env.writer.muted->load())
            return;
        AppendHistoryLine(env.options.historyLogPath, line);
    } catch (const AppException& e) {
        if (env.observer.reportLogProblem)
            env.observer.reportLogProblem(e.description());
    }
}

QString CopyEnv::stamp() const {
    if (writer.muted && writer.muted->load())
        return {}; // nothing it stamps is written, and the clock may be gone with the run
    return generalDateTime(options.clock ? options.clock->now() : QDateTime::currentDateTime(),
                           options.locale);
}

namespace {

// A file row's paths, worked out once for the claim, the folder and the copy.
struct RowPaths {
    RowPaths(const QString& from, const QString& to)
        : source(NormalizePath(from))
        , target(NormalizePath(to))
        , targetFolder(PathFolderPart(target)) {}
    QString source;
    QString target;
    QString targetFolder;
};

CopyOutcome copyRow(const RowPaths& row, const CopyControl& control, bool sourceSeen,
                    const CopyEnv* env = nullptr) {
    if (!sourceSeen && !IsExistingFile(row.source)) {
        const QString why = missingReason(row.source, reason::kSourceMissing);
        return CopyOutcome{false, why.isEmpty() ? reason::kSourceNotFile : why, false, {}};
    }
    const QString problem = destinationProblem(row.targetFolder, env);
    if (!problem.isEmpty())
        return CopyOutcome{false, problem, false, {}};
    const FileRef source{platform::files::kHere, QFile::encodeName(row.source)};
    if (const DestinationFolder* open = env ? openDestination(*env, row.targetFolder) : nullptr)
        return copyFileReplacing(
            source, FileRef{open->fd(), QFile::encodeName(row.target.mid(open->path().size()))},
            control);
    return copyFileReplacing(source, FileRef{platform::files::kHere, QFile::encodeName(row.target)},
                             control);
}

CopyTally copyFileRow(const CopyEnv& env, const QString& source, const QString& target,
                      bool sourceSeen) {
    const RowPaths row(source, target);
    if (env.shared.claims && !isBlank(target)) {
        const QString holder = env.shared.claims->claim(
            env.shared.claims->keyOf(QFile::encodeName(row.target), env.writer.claimRoot), source);
        if (!holder.isEmpty())
            return copyNotMade(env, source, target, false, sameNameReason(holder), holder);
    }
    if (isBlank(source) || isBlank(target))
        return copyNotMade(env, source, target, false, reason::kEmptyPath);
    // The system would read such a path only up to the NUL: another file than the one named.
    if (holdsNul(source) || holdsNul(target))
        return copyNotMade(env, source, target, false, reason::kNulInPath);
    const QString destination = withoutTrailingSeparators(row.targetFolder);
    if (env.shared.givenUp && env.shared.givenUp->isGivenUp(destination))
        return notTriedInGivenUp(env, destination);
    // Whether its disk is still there is asked once, with the rest of the folder's checks.
    const DestinationFolder* open = openDestination(env, row.targetFolder);
    const QByteArray targetRaw = QFile::encodeName(row.target);
    const FileSystemTraits traits =
        meetFolder(env, QFile::encodeName(row.targetFolder), open ? open->fd() : -1);
    QString twin;
    const QByteArray key = env.shared.caseClaims
                               ? env.shared.caseClaims->keyOf(targetRaw, env.writer.claimRoot)
                               : QByteArray();
    if (const QString why = nameProblem(env, traits, QFile::encodeName(LastPathPart(row.target)),
                                        key, source, {}, &twin);
        !why.isEmpty())
        return copyNotMade(env, source, target, false, why, twin, kCaseTwinKind);
    CopyControl control = controlFor(env);
    keepTo(control, traits);
    const CopyOutcome outcome = copyRow(row, control, sourceSeen, &env);
    if (!outcome.copied && !outcome.unchanged)
        return copyNotMade(env, source, target, false,
                           noteFailure(env, destination, outcome.reason));
    if (env.shared.disks)
        env.shared.disks->madeCopy(row.targetFolder);
    if (outcome.unchanged)
        return CopyTally{0, 0, 1, {}, {}, {}};
    QString line = fileCopiedLine(source, env.stamp());
    if (!outcome.note.isEmpty())
        line += QLatin1String(": ") + outcome.note;
    logLine(env, line);
    return CopyTally{1, 0, 0, {}, {}, {}};
}

} // namespace

CopyOutcome CopyOneFile(const QString& source, const QString& target, const CopyControl& control) {
    if (isBlank(source) || isBlank(target))
        return CopyOutcome{false, reason::kEmptyPath, false, {}};
    if (holdsNul(source) || holdsNul(target))
        return CopyOutcome{false, reason::kNulInPath, false, {}};
    return copyRow(RowPaths(source, target), control, false);
}

CopyTally CopyFileAndLog(const CopyEnv& env, const QString& source, const QString& target) {
    return copyFileRow(env, source, target, false);
}

CopyTally copyFileSeen(const CopyEnv& env, const QString& source, const QString& target) {
    return copyFileRow(env, source, target, true);
}

CopyTally CopyFolder(const CopyEnv& env, const QString& source, const QString& target) {
    if (holdsNul(source) || holdsNul(target))
        return copyNotMade(env, withoutTrailingSeparators(source), joinPath(target, {}), true,
                           reason::kNulInPath);
    if (const PathKind kind = pathKind(source); kind != PathKind::kFolder)
        return copyFileRow(env, source, target, kind == PathKind::kFile);

    // The folder line names the folder without a trailing separator.
    const QString folderName = withoutTrailingSeparators(source);
    const QString targetFolder = joinPath(NormalizePath(target), {});
    auto folderNotCopied = [&](const QString& why) {
        return copyNotMade(env, folderName, targetFolder, true, why);
    };

    // Names travel as raw bytes from the listing to the copy, so a name that is not valid in
    // the local encoding is still copied.
    const QByteArray sourceRaw = sourceFolderRaw(source);

    // With no folder to copy into, one line says so rather than one per file; each file it
    // would have received counts as not copied.
    const QString destination = withoutTrailingSeparators(targetFolder);
    if (env.shared.givenUp && env.shared.givenUp->isGivenUp(destination))
        return notTriedInGivenUp(env, destination, filesToCopy(sourceRaw));
    if (const QString problem = destinationProblem(targetFolder, &env); !problem.isEmpty())
        return eachFileNotCopied(folderNotCopied(noteFailure(env, destination, problem)),
                                 filesToCopy(sourceRaw));

    Trap trap(env.observer.reportError, QStringLiteral("Copy"), QStringLiteral("CopyFolder"));

    QString folderFailure;
    std::shared_ptr<const Listing> listing;
    trap.run(kListFiles, [&] {
        listing = listFolder(env, sourceRaw);
        if (!listing->entries) {
            folderFailure = systemMessage(listing->error);
            throw AppException(
                QStringLiteral("Cannot read the folder %1: %2").arg(source, folderFailure));
        }
    });
    static const FolderListing kNothing;
    FolderRun run{env, source, sourceRaw, targetFolder};
    run.copyAll(listing && listing->entries ? *listing->entries : kNothing);
    if (folderFailure.isEmpty())
        folderFailure = run.failure;
    CopyTally tally = run.tally;
    if (env.shared.disks && tally.copied + tally.unchanged > 0)
        env.shared.disks->madeCopy(targetFolder);
    if (!folderFailure.isEmpty())
        tally += folderNotCopied(folderFailure);
    else if (const QString line = run.folderLine(folderName); !line.isEmpty())
        logLine(env, line);
    return tally;
}

} // namespace core
