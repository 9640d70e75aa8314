#pragma once

#include "core/app_error.h"
#include "core/atomic_copy.h"
#include "core/copy_progress.h"
#include "core/file_system_traits.h"

#include <QHash>
#include <QLocale>
#include <QString>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace platform {
class Clock;
}

namespace core {

class DestinationFolder;
class DiskGuard;
class GivenUpFolders;
class SharedListings;

// Which source each target of a run belongs to: the first source in plan order that claims a
// target keeps it, whatever became of its copy. Safe to share between threads: the targets are
// spread over parts with a lock each, so writers of different destinations seldom wait for
// one another.
class TargetClaims {
public:
    // By name, a target is told by what follows its destination folder, and one claim holds
    // for every destination alike: every source goes to every destination, so two sources meet
    // at a name in all of them or in none. Only sound where no destination lies inside another.
    explicit TargetClaims(bool byName = false)
        : byName_(byName) {}

    // The key of `target` (a file, or a folder whose files' keys go on from it) in the
    // destination folder `root` (normalised, ending with a separator).
    QByteArray keyOf(const QByteArray& target, const QByteArray& root) const {
        return byName_ && target.startsWith(root) ? target.mid(root.size()) : target;
    }
    // Empty when the source may have the target (it is the first to claim it, or claimed it
    // before); otherwise the source that holds it. The source is `path`, or for a file of a
    // folder, `name` in the folder `path`: both are kept as given (shared, not copied), and the
    // holder's text is made only when a target is held by another.
    QString claim(const QByteArray& key, const QString& path, const QByteArray& name = {});

private:
    struct Holder {
        QString path;
        QByteArray name;
    };
    struct Part {
        std::mutex mutex;
        QHash<QByteArray, Holder> holders;
    };
    static constexpr size_t kParts = 64;
    bool byName_;
    std::array<Part, kParts> parts_;
};

// The destination folders a writer has met, each with what its file system was found to do.
using MetFolders = std::map<QByteArray, FileSystemTraits>;

// What a run is asked to do: set before it starts, never changed while it runs.
struct CopyOptions {
    QString historyLogPath;
    const platform::Clock* clock = nullptr; // for the history lines' stamps
    QLocale locale = QLocale::system();
    // Copy only what changed: a target that matches its source (same size and modification
    // time) is left alone and gets no line.
    bool onlyChanged = false;
    // Once cancelled, how long a run waits for a destination's writer to give up before it
    // stops waiting: a write into a hung share or a stopped file system daemon may never return.
    std::chrono::milliseconds stopWait = std::chrono::seconds(5);
    // The ways copies may take, and what is called before each chunk of data (CopyControl): all
    // of them and nothing, unless checks or benchmarks say otherwise.
    CopyRoutes routes;
    std::function<void()> beforeChunk;
};

// Who hears what a run does. The run's writers tell it one at a time, from their own threads.
struct CopyObserver {
    // Failures worth a message.
    ErrorSink reportError;
    // Every copy that did not happen: the source as logged, where it was going (the target of a
    // file, the destination folder of a folder), and why.
    std::function<void(const QString& source, const QString& target, const QString& reason)>
        reportFailure;
    // Every history line that could not be written (what went wrong).
    std::function<void(const QString& problem)> reportLogProblem;
    // Where the run stands, told on a few times a second; none when nobody watches.
    std::shared_ptr<ProgressReport> progress;
};

// What the writers of one run share, made by the run (walkPlan makes what is not given).
struct CopyShared {
    // Set, the copy stops early. Shared: a writer the run left behind (see walkByDestination)
    // keeps looking at it after the run has returned.
    std::shared_ptr<const std::atomic<bool>> cancel;
    // The destination folders this run has met, each with what its file system does: a folder
    // is swept of what killed runs left there, and its file system learnt, once per run.
    // Without it, every copy does both for its folder.
    std::shared_ptr<MetFolders> folders;
    // The targets this run has given to a source, so that a second source of the same name
    // never replaces the first one's copy. Without it, every copy may take any target.
    std::shared_ptr<TargetClaims> claims;
    // The same by names as a case-blind file system compares them (readme.txt for README.txt),
    // asked in case-blind destinations only.
    std::shared_ptr<TargetClaims> caseClaims;
    // Refuses destinations whose own disk is not there, and learns the disk of new ones. Without
    // it, any folder is written into.
    std::shared_ptr<DiskGuard> disks;
    // The source folders' listings, shared by the writers of a run; without it, each folder
    // copy reads its own.
    std::shared_ptr<SharedListings> listings;
    // The destinations whose disk said it is full, or went away: their further files are not
    // tried.
    std::shared_ptr<GivenUpFolders> givenUp;
};

// What one writer of a run holds of its own.
struct CopyWriter {
    // The destination folder being copied into, normalised, ending with a separator: claims
    // by name are keyed by what follows it.
    QByteArray claimRoot;
    // The destination folder being copied into, opened once: its targets are made relative to
    // it. Without it, each folder copy opens its target folder by its path.
    std::shared_ptr<DestinationFolder> destination;
    // Set once the run has stopped waiting for this writer: whatever it does after it is not
    // told (no history line, no stamp, no report), as the run's own line already counted it.
    std::shared_ptr<const std::atomic<bool>> muted;
};

// What a copy needs around it: the run's options, who hears of it, what the run's writers share
// and what this writer holds.
struct CopyEnv {
    CopyOptions options;
    CopyObserver observer;
    CopyShared shared;
    CopyWriter writer;

    QString stamp() const;
};

// Copies not made in one destination folder for one reason: how many, and for sources that met
// at one name the first two that did ("as Phone/IMG_0001.jpg and Holiday/IMG_0001.jpg").
struct Trouble {
    qint64 count = 0;
    QString example;
};
// Copies not made, by destination folder, then by reason; every refusal of the same-name rule
// under the one reason kSameNameKind, however many sources met.
using Troubles = std::map<QString, std::map<QString, Trouble>>;
inline const QString kSameNameKind = QStringLiteral("another source has the same name");
// Likewise every refusal of a name that differs from another source's only in letter case, in
// a destination whose file system takes them for one name.
inline const QString kCaseTwinKind =
    QStringLiteral("another source's name differs only in letter case");
// The reason of the files not tried in a destination whose disk said it is full.
inline const QString kDiskFull = QStringLiteral("the disk is full");
// The reason of the files not tried in a destination whose disk said it is read-only.
inline const QString kDiskReadOnly = QStringLiteral("the disk is read-only");
// The reason of the files of a destination whose writer a stopped run gave up waiting for.
inline const QString kNoResponse = QStringLiteral("the destination did not respond");

// How a walk left one destination entry it went through to the end: how many copies into it
// were not made, and the reason most of them share.
struct DestinationEnd {
    qint64 failed = 0;
    QString reason;
};

struct CopyTally {
    qint64 copied = 0;
    qint64 failed = 0;
    qint64 unchanged = 0; // targets that already matched, with the only-changed choice
    // The first history line that could not be written, and why; empty when every line was.
    QString logProblem;
    Troubles troubles; // adds up to `failed`
    // Each destination entry (as the plan names it) whose rows were all walked; one a stopped
    // run left midway is not among them.
    std::map<QString, DestinationEnd> destinations;

    CopyTally& operator+=(const CopyTally& other) {
        copied += other.copied;
        failed += other.failed;
        unchanged += other.unchanged;
        if (logProblem.isEmpty())
            logProblem = other.logProblem;
        for (const auto& [destination, reasons] : other.troubles)
            for (const auto& [why, trouble] : reasons) {
                Trouble& mine = troubles[destination][why];
                mine.count += trouble.count;
                if (mine.example.isEmpty())
                    mine.example = trouble.example;
            }
        for (const auto& [destination, end] : other.destinations)
            destinations[destination] = end;
        return *this;
    }
};

// The reason of a copy not made because an earlier source holds its target.
QString sameNameReason(const QString& holder);
// The reason of a copy not made because an earlier source holds a target whose name differs
// only in letter case, in a case-blind destination: "a.txt and A.txt are one name on this disk".
QString caseTwinReason(const QString& holder, const QString& source);

// A file for a destination given up on (its disk full or gone), not tried: counted under the
// reason it was given up for, without a line of its own (walkPlan writes one for them all).
CopyTally notTriedInGivenUp(const CopyEnv& env, const QString& destination, qint64 files = 1);
// After a failure with `why` in `destination`: a full disk, or one that went away, is tried no
// more in this run. Answers the reason to tell for this failure: `why`, or that the disk went
// away where the failure came from that.
QString noteFailure(const CopyEnv& env, const QString& destination, const QString& why);

// A copy not made: told to env.observer.reportFailure, logged with where it was going (the target
// of a file, the destination folder of a folder) and counted by destination folder. `holder` is the
// source that has the target, for a refusal of the same-name rule.
// `kind` is what such refusals are counted under.
CopyTally copyNotMade(const CopyEnv& env, const QString& source, const QString& target,
                      bool isFolder, const QString& why, const QString& holder = {},
                      const QString& kind = kSameNameKind);

// Appends one history line. A line that cannot be written costs that line, never the copies:
// env.observer.reportLogProblem hears of it and the run goes on.
void logLine(const CopyEnv& env, const QString& line);

// Copies a file to a target path, replacing what stands there, when the source is an existing
// file and the target's folder exists. Never creates folders; logs nothing.
CopyOutcome CopyOneFile(const QString& source, const QString& target,
                        const CopyControl& control = {});

// CopyOneFile, then one history line: "copied" when it was, "not copied" with the reason when
// it was not; no line for a target left alone as unchanged. A line that cannot be written goes
// to env.observer.reportLogProblem.
CopyTally CopyFileAndLog(const CopyEnv& env, const QString& source, const QString& target);

// CopyFileAndLog for a source the caller has just seen to be a file, so it is not looked at
// again before it is opened.
CopyTally copyFileSeen(const CopyEnv& env, const QString& source, const QString& target);

// For a folder: copies the files that lie directly in it (names beginning with "~" are skipped)
// into the target folder, logs one "not copied" line per file that failed, then the folder line:
// "copied" when every file was, "not fully copied" with the count when some were not, "not
// copied" with the reason when the folder could not be read or the destination folder is
// missing (then no file is tried). Anything else goes to CopyFileAndLog. Sub-folders are
// neither entered nor created.
CopyTally CopyFolder(const CopyEnv& env, const QString& source, const QString& target);

} // namespace core
