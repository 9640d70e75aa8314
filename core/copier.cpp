#include "core/copier.h"

#include "core/copy_batch.h"
#include "core/destination_disks.h"
#include "core/destination_folder.h"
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
#include <fcntl.h>
#include <limits>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace core {

namespace {

bool isBlank(const QString& text) {
    return text.trimmed().isEmpty();
}

// A folder that a folder copy reads from or writes into, opened once so that each file is
// found relative to it. Where it cannot be opened, whole paths let each file fail with its own
// reason.
class OpenFolder {
public:
    int fd() const { return fd_; }

    explicit OpenFolder(QByteArray path)
        : path_(std::move(path))
        , fd_(path_.isEmpty() ? -1 : ::open(path_.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC))
        , owned_(true) {}
    // A folder in the run's destination, opened before, relative to it (`inside` as insideOf
    // gives it): never by its path again.
    OpenFolder(const DestinationFolder& open, const QByteArray& inside)
        : path_(open.raw() + (inside.isEmpty() ? QByteArray() : inside + '/'))
        , fd_(inside.isEmpty() ? open.fd()
                               : ::openat(open.fd(), inside.constData(),
                                          O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC))
        , owned_(!inside.isEmpty()) {}
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;
    ~OpenFolder() {
        if (owned_ && fd_ >= 0)
            ::close(fd_);
    }

    FileRef file(const QByteArray& name) const {
        return fd_ >= 0 ? FileRef{fd_, name} : FileRef{AT_FDCWD, path_ + name};
    }
    // The folder as FileRef::folder and a prefix relative to it.
    int folderFd() const { return fd_ >= 0 ? fd_ : AT_FDCWD; }
    QByteArray prefix() const { return fd_ >= 0 ? QByteArray() : path_; }

private:
    QByteArray path_;
    int fd_;
    bool owned_;
};

// The run's open destination, where `folder` (normalised, ending with a separator) is it or
// lies in it (a folder entry without a trailing separator goes into its namesake there).
DestinationFolder* openDestination(const CopyEnv& env, const QString& folder) {
    DestinationFolder* open = env.destination.get();
    return open && open->fd() >= 0 && folder.startsWith(open->path()) ? open : nullptr;
}

// Where `folder` lies in the open destination: empty for the destination itself.
QByteArray insideOf(const DestinationFolder& open, const QString& folder) {
    return QFile::encodeName(withoutTrailingSeparators(folder.mid(open.path().size())));
}

// The reason of the copies not made into an open destination whose disk went away.
QString removedReason(const DestinationFolder& open) {
    return removedDuringCopy(withoutTrailingSeparators(open.path()));
}

// Step numbers of CopyFolder, as its error reports name them.
enum CopyFolderLine { kListFiles = 10 };

// Why nothing can be copied into this folder; empty when it is an existing folder on the disk
// it belongs to.
QString destinationProblem(const QString& folder, const CopyEnv* env = nullptr) {
    DestinationFolder* open = env ? openDestination(*env, folder) : nullptr;
    if (open && !open->stillThere(true))
        return removedReason(*open);
    if (env && env->disks) {
        if (QString problem = env->disks->problem(folder, open ? open->fd() : -1);
            !problem.isEmpty())
            return problem;
    }
    if (open) {
        const QByteArray inside = insideOf(*open, folder);
        struct stat st {};
        if (inside.isEmpty())
            return {};
        if (::fstatat(open->fd(), inside.constData(), &st, 0) != 0)
            return errno == ENOENT ? reason::kDestinationMissing : systemMessage(errno);
        return S_ISDIR(st.st_mode) ? QString() : reason::kDestinationNotFolder;
    }
    if (IsExistingFolder(folder))
        return {};
    if (folder.isEmpty())
        return reason::kDestinationMissing;
    const QString why = missingReason(folder.chopped(1), reason::kDestinationMissing);
    return why.isEmpty() ? reason::kDestinationNotFolder : why;
}

// Temporary files of editors, and our own: a folder copy leaves them be.
bool leftAlone(QByteArrayView name) {
    return name.startsWith('~');
}

// The entries of a listing that a folder copy tries.
qint64 filesTried(const FolderListing& entries) {
    qint64 files = 0;
    for (std::size_t i = 0; i < entries.size(); ++i)
        files += leftAlone(entries.name(i)) ? 0 : 1;
    return files;
}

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
    if (env.listings)
        return env.listings->list(folder);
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

// The first time a run copies into a folder, what killed runs left there goes, and what its
// file system does with names, times and sizes is learnt. `fd` is the folder opened, or -1.
FileSystemTraits meetFolder(const CopyEnv& env, const QByteArray& folder, int fd = -1) {
    if (folder.isEmpty())
        return {};
    if (env.folders) {
        if (const auto known = env.folders->find(folder); known != env.folders->end())
            return known->second;
    }
    FileSystemTraits traits;
    if (fd >= 0) {
        sweepLeftovers(fd);
        traits = learnFileSystem(fd);
    } else {
        sweepLeftovers(folder);
        if (const int opened = ::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            opened >= 0) {
            traits = learnFileSystem(opened);
            ::close(opened);
        }
    }
    if (env.folders)
        env.folders->emplace(folder, traits);
    return traits;
}

// What a copy into a file system with `traits` must keep to.
void keepTo(CopyControl& control, const FileSystemTraits& traits) {
    control.timeSlackNs = traits.timePrecisionNs > 1 ? traits.timePrecisionNs : 0;
    control.largestFile = traits.largestFile;
    if (traits.largestFile < std::numeric_limits<qint64>::max())
        control.tooLarge = sizeRefusal(traits, traits.largestFile + 1);
}

// Empty when a file may go by the name `target` into a folder of this file system, by its
// name rules and the case-blind claims (`key` as TargetClaims::keyOf gives it); otherwise why
// not, with the holder of a case twin's name in *holder. The source is `path`, or `name` in
// the folder `path`, as TargetClaims::claim takes it.
QString nameProblem(const CopyEnv& env, const FileSystemTraits& traits, const QByteArray& target,
                    const QByteArray& key, const QString& path, const QByteArray& name,
                    QString* holder) {
    if (QString why = nameRefusal(traits, target); !why.isEmpty())
        return why;
    if (!traits.caseBlind || !env.caseClaims)
        return {};
    *holder = env.caseClaims->claim(caseFolded(key), path, name);
    if (holder->isEmpty())
        return {};
    return caseTwinReason(*holder, name.isEmpty() ? path : QFile::decodeName(name));
}

// The cancel flag, and the bytes of each chunk for whoever watches the run.
CopyControl controlFor(const CopyEnv& env) {
    CopyControl control;
    control.cancel = env.cancel.get();
    control.onlyChanged = env.onlyChanged;
    if (ProgressReport* report = env.progress.get())
        control.progressed = [report](qint64 done, qint64 size) {
            report->state.bytesDone = done;
            report->state.bytes = size;
            report->changed();
        };
    return control;
}

// The files of one folder copy: each is prepared on its own, and their flushes are shared by
// batches before any of them takes its target's place.
struct FolderRun {
    const CopyEnv& env;
    const QString& source;
    QString targetFolder; // ends with a separator
    QString destination;  // the folder as the tally names it
    QByteArray targetFolderRaw;
    QByteArray claimKey;     // what the claims' keys of its files begin with
    QByteArray caseKey;      // the same for the case-blind claims
    DestinationFolder* open; // the run's destination, where this copy goes into it
    OpenFolder from;
    OpenFolder into;
    CopyControl control;
    FileSystemTraits traits;
    CopyTally tally;
    qint64 tried = 0;
    qint64 withNotes = 0;
    QString firstNote;
    QString failure; // why the folder as a whole was not copied (a stop)

    FolderRun(const CopyEnv& e, const QString& src, const QByteArray& sourceFolderRaw,
              const QString& target)
        : env(e)
        , source(src)
        , targetFolder(target)
        , destination(withoutTrailingSeparators(target))
        , targetFolderRaw(QFile::encodeName(target))
        , claimKey(e.claims ? e.claims->keyOf(targetFolderRaw, e.claimRoot) : QByteArray())
        , caseKey(e.caseClaims ? e.caseClaims->keyOf(targetFolderRaw, e.claimRoot) : QByteArray())
        , open(openDestination(e, target))
        , from(sourceFolderRaw)
        , into(open ? OpenFolder(*open, insideOf(*open, target)) : OpenFolder(targetFolderRaw))
        , control(controlFor(e)) {
        control.noFollow = true;
        traits = meetFolder(env, targetFolderRaw, into.fd());
        keepTo(control, traits);
    }

    QString fileSource(const QByteArray& name) const {
        return joinPath(source, readableName(name));
    }

    void fileNotCopied(const QByteArray& name, const QString& why, const QString& holder = {},
                       const QString& kind = kSameNameKind) {
        if (why == reason::kCancelled) {
            failure = why; // said once, by the folder line
            return;
        }
        tally +=
            copyNotMade(env, fileSource(name), targetFolder + readableName(name), false,
                        holder.isEmpty() ? noteFailure(env, destination, why) : why, holder, kind);
    }

    // Empty when this file may have its target; otherwise the source that has it.
    QString claimHolder(const QByteArray& name) const {
        return env.claims ? env.claims->claim(claimKey + name, source, name) : QString();
    }

    void done(const QByteArray& name, const CopyOutcome& outcome) {
        if (!outcome.copied)
            return fileNotCopied(name, outcome.reason);
        ++tally.copied;
        if (!outcome.note.isEmpty() && withNotes++ == 0)
            firstNote = outcome.note;
    }

    void showFile(const QByteArray& name) {
        if (!env.progress)
            return;
        env.progress->state.file = tried - 1;
        env.progress->state.bytesDone = env.progress->state.bytes = 0;
        env.progress->state.name = name;
        env.progress->changed(tried == 1); // a folder's first file shows at once
    }

    void copyAll(const FolderListing& entries) {
        CopyBatch batch(
            into.folderFd(), into.prefix(), control,
            [this](const QByteArray& name, const CopyOutcome& outcome) { done(name, outcome); });
        if (env.progress)
            env.progress->state.files = filesTried(entries);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (leftAlone(entries.name(i)))
                continue;
            if (!copyOne(batch, entries.name(i).toByteArray(), entries.isLink(i)))
                break;
        }
        batch.flush();
    }

    // False once the run is stopped.
    bool copyOne(CopyBatch& batch, const QByteArray& name, bool link) {
        if (cancelled(env.cancel.get())) {
            failure = reason::kCancelled;
            return false;
        }
        ++tried;
        showFile(name);
        if (env.givenUp && env.givenUp->isGivenUp(destination)) {
            tally += notTriedInGivenUp(env, destination);
            return true;
        }
        if (open && !open->stillThere()) {
            fileNotCopied(name, removedReason(*open));
            return true;
        }
        if (link) {
            fileNotCopied(name, reason::kSymbolicLink);
            return true;
        }
        if (const QString holder = claimHolder(name); !holder.isEmpty()) {
            fileNotCopied(name, sameNameReason(holder), holder);
            return true;
        }
        QString twin;
        if (const QString why = nameProblem(env, traits, name, caseKey + name, source, name, &twin);
            !why.isEmpty()) {
            fileNotCopied(name, why, twin, kCaseTwinKind);
            return true;
        }
        PreparedCopy prepared = prepareCopy(from.file(name), into.file(name), control);
        if (prepared.pending)
            batch.add(name, std::move(prepared.pending));
        else if (prepared.outcome.unchanged)
            ++tally.unchanged;
        else
            fileNotCopied(name, prepared.outcome.reason);
        return true;
    }

    QString folderLine(const QString& folderName) const {
        const QLocale& l = env.locale;
        QStringList said;
        if (tally.failed > 0)
            return folderPartlyCopiedLine(folderName, withoutTrailingSeparators(targetFolder),
                                          env.stamp(),
                                          QStringLiteral("%1 of %2 files not copied")
                                              .arg(l.toString(tally.failed), l.toString(tried)));
        if (env.onlyChanged && tally.copied == 0)
            return {}; // a folder where nothing changed gets no line
        if (env.onlyChanged)
            said << QStringLiteral("%1 of %2 files changed")
                        .arg(l.toString(tally.copied), l.toString(tried));
        if (withNotes > 0)
            said << QStringLiteral("%1 files copied without all their attributes (%2)")
                        .arg(l.toString(withNotes), firstNote);
        QString line = folderCopiedLine(folderName, env.stamp());
        if (!said.isEmpty())
            line += QLatin1String(": ") + said.join(QLatin1String("; "));
        return line;
    }
};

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
    const QStringList a = holder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QStringList b = source.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    qsizetype same = 0;
    while (same < a.size() && same < b.size() && a[a.size() - 1 - same] == b[b.size() - 1 - same])
        ++same;
    const auto tail = [same](const QStringList& parts) {
        return parts.mid(std::max<qsizetype>(0, parts.size() - same - 1)).join(QLatin1Char('/'));
    };
    return QStringLiteral("as %1 and %2").arg(tail(a), tail(b));
}

} // namespace

CopyTally copyNotMade(const CopyEnv& env, const QString& source, const QString& target,
                      bool isFolder, const QString& why, const QString& holder,
                      const QString& kind) {
    const QString destination =
        withoutTrailingSeparators(isFolder ? target : PathFolderPart(NormalizePath(target)));
    if (env.reportFailure)
        env.reportFailure(source, isFolder ? destination : target, why);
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
    env.givenUp->skip(destination, files);
    CopyTally tally;
    tally.failed = files;
    tally.troubles[destination][env.givenUp->reasonFor(destination)].count = files;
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
    if (!env.givenUp)
        return told;
    if (told.startsWith(reason::kNoSpace))
        env.givenUp->giveUp(destination, kDiskFull);
    else if ((open && told == removed) || told == kDiskReadOnly)
        env.givenUp->giveUp(destination, told);
    return told;
}

void logLine(const CopyEnv& env, const QString& line) {
    // One history writer: lines of copies made side by side never mix.
    static std::mutex writing;
    try {
        const std::lock_guard lock(writing);
        if (env.muted && env.muted->load())
            return;
        AppendHistoryLine(env.historyLogPath, line);
    } catch (const AppException& e) {
        if (env.reportLogProblem)
            env.reportLogProblem(e.description());
    }
}

QString CopyEnv::stamp() const {
    if (muted && muted->load())
        return {}; // nothing it stamps is written, and the clock may be gone with the run
    return generalDateTime(clock ? clock->now() : QDateTime::currentDateTime(), locale);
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
    const FileRef source{AT_FDCWD, QFile::encodeName(row.source)};
    if (const DestinationFolder* open = env ? openDestination(*env, row.targetFolder) : nullptr)
        return copyFileReplacing(
            source, FileRef{open->fd(), QFile::encodeName(row.target.mid(open->path().size()))},
            control);
    return copyFileReplacing(source, FileRef{AT_FDCWD, QFile::encodeName(row.target)}, control);
}

CopyTally copyFileRow(const CopyEnv& env, const QString& source, const QString& target,
                      bool sourceSeen) {
    const RowPaths row(source, target);
    if (env.claims && !isBlank(target)) {
        const QString holder = env.claims->claim(
            env.claims->keyOf(QFile::encodeName(row.target), env.claimRoot), source);
        if (!holder.isEmpty())
            return copyNotMade(env, source, target, false, sameNameReason(holder), holder);
    }
    if (isBlank(source) || isBlank(target))
        return copyNotMade(env, source, target, false, reason::kEmptyPath);
    const QString destination = withoutTrailingSeparators(row.targetFolder);
    if (env.givenUp && env.givenUp->isGivenUp(destination))
        return notTriedInGivenUp(env, destination);
    // Whether its disk is still there is asked once, with the rest of the folder's checks.
    const DestinationFolder* open = openDestination(env, row.targetFolder);
    const QByteArray targetRaw = QFile::encodeName(row.target);
    const FileSystemTraits traits =
        meetFolder(env, QFile::encodeName(row.targetFolder), open ? open->fd() : -1);
    QString twin;
    const QByteArray key =
        env.caseClaims ? env.caseClaims->keyOf(targetRaw, env.claimRoot) : QByteArray();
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
    if (env.disks)
        env.disks->madeCopy(row.targetFolder);
    if (outcome.unchanged)
        return CopyTally{0, 0, 1, {}, {}};
    QString line = fileCopiedLine(source, env.stamp());
    if (!outcome.note.isEmpty())
        line += QLatin1String(": ") + outcome.note;
    logLine(env, line);
    return CopyTally{1, 0, 0, {}, {}};
}

} // namespace

CopyOutcome CopyOneFile(const QString& source, const QString& target, const CopyControl& control) {
    if (isBlank(source) || isBlank(target))
        return CopyOutcome{false, reason::kEmptyPath, false, {}};
    return copyRow(RowPaths(source, target), control, false);
}

CopyTally CopyFileAndLog(const CopyEnv& env, const QString& source, const QString& target) {
    return copyFileRow(env, source, target, false);
}

CopyTally copyFileSeen(const CopyEnv& env, const QString& source, const QString& target) {
    return copyFileRow(env, source, target, true);
}

CopyTally CopyFolder(const CopyEnv& env, const QString& source, const QString& target) {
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
    const QByteArray sourceFolderRaw = QFile::encodeName(joinPath(NormalizePath(source), {}));

    // With no folder to copy into, one line says so rather than one per file; each file it
    // would have received counts as not copied.
    const QString destination = withoutTrailingSeparators(targetFolder);
    if (env.givenUp && env.givenUp->isGivenUp(destination))
        return notTriedInGivenUp(env, destination, filesToCopy(sourceFolderRaw));
    if (const QString problem = destinationProblem(targetFolder, &env); !problem.isEmpty())
        return eachFileNotCopied(folderNotCopied(noteFailure(env, destination, problem)),
                                 filesToCopy(sourceFolderRaw));

    Trap trap(env.reportError, QStringLiteral("Copy"), QStringLiteral("CopyFolder"));

    QString folderFailure;
    std::shared_ptr<const Listing> listing;
    trap.run(kListFiles, [&] {
        listing = listFolder(env, sourceFolderRaw);
        if (!listing->entries) {
            folderFailure = systemMessage(listing->error);
            throw AppException(
                QStringLiteral("Cannot read the folder %1: %2").arg(source, folderFailure));
        }
    });
    static const FolderListing kNothing;
    FolderRun run{env, source, sourceFolderRaw, targetFolder};
    run.copyAll(listing && listing->entries ? *listing->entries : kNothing);
    if (folderFailure.isEmpty())
        folderFailure = run.failure;
    CopyTally tally = run.tally;
    if (env.disks && tally.copied + tally.unchanged > 0)
        env.disks->madeCopy(targetFolder);
    if (!folderFailure.isEmpty())
        tally += folderNotCopied(folderFailure);
    else if (const QString line = run.folderLine(folderName); !line.isEmpty())
        logLine(env, line);
    return tally;
}

} // namespace core
