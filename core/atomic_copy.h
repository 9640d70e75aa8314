#pragma once

#include "core/copy_routes.h"
#include "core/file_system_traits.h"
#include "core/temp_names.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <limits>
#include <memory>

namespace core {

struct CopyOutcome {
    bool copied = false;
    QString reason;         // short and human, set when a copy was needed but not made
    bool unchanged = false; // the target already matched the source: no copy was needed
    // Set on a copy made whose permissions or modification time the destination would not take
    // ("modification time not kept: Operation not permitted"): the data is there, but an
    // only-changed run will copy it again.
    QString note;
    CopyRoute route = CopyRoute::None; // of a copy made: how its data went
};

// Short reasons shared by every copy that did not happen.
namespace reason {
inline const QString kDestinationMissing = QStringLiteral("destination folder missing");
inline const QString kDestinationNotFolder = QStringLiteral("destination is not a folder");
inline const QString kTargetReadOnly = QStringLiteral("target is read-only");
inline const QString kTargetIsFolder = QStringLiteral("target is a folder");
inline const QString kSameFile = QStringLiteral("source and target are the same file");
inline const QString kSourceMissing = QStringLiteral("source file missing");
inline const QString kSourceFolderMissing = QStringLiteral("source folder missing");
inline const QString kSourceNotFile = QStringLiteral("source is not a regular file");
inline const QString kNoSpace = QStringLiteral("no space left on device");
inline const QString kCancelled = QStringLiteral("copy cancelled");
inline const QString kSourceChanged = QStringLiteral("source changed during the copy");
inline const QString kEmptyPath = QStringLiteral("no source or target given");
inline const QString kSymbolicLink = QStringLiteral("a symbolic link, not followed");
inline const QString kBadName =
    QStringLiteral("the name cannot be written in this system's encoding");
inline const QString kNulInPath =
    QStringLiteral("the path holds a NUL character, which no name can");
} // namespace reason

// Whether a copy was not made for want of room on its disk.
inline bool lacksRoom(const CopyOutcome& outcome) {
    return !outcome.copied && outcome.reason.startsWith(reason::kNoSpace);
}

// What a copy checks between chunks of data: whether to stop, and whom to tell how far into the
// file it has come (called after every chunk, on the copying thread).
struct CopyControl {
    const std::atomic<bool>* cancel = nullptr;
    std::function<void(qint64 bytesDone, qint64 size)> progressed;
    // When set, a target that already matches its source (a regular file of the same size and
    // modification time) is left as it is, at the cost of one stat of each and nothing more.
    bool onlyChanged = false;
    // How far apart the two modification times may be and still match: 0 for file systems
    // that keep them exactly; FAT keeps them to 2 s, exFAT to 10 ms, NTFS to 100 ns.
    qint64 timeSlackNs = 0;
    // Files larger than this are not copied (FAT32's 4 GiB), said with `tooLarge`.
    qint64 largestFile = std::numeric_limits<qint64>::max();
    QString tooLarge;
    // A source that is a symbolic link is not followed: it is a copy not made ("a symbolic link,
    // not followed"). Folder copies set it, so that a link planted in a folder never brings the
    // file it points to into the destinations.
    bool noFollow = false;
    // How long a source must have been left alone before it is read: a write stamps the file
    // when it starts, so one written to less than this before reading starts may be in the middle
    // of a write that no time stamp shows yet. Such a source is waited for, once; still written
    // to, it is given up ("source changed during the copy"). File systems that keep whole
    // seconds add two.
    qint64 settleNs = 100000000;
    // The ways the data may take; all of them unless checks or benchmarks say otherwise.
    CopyRoutes routes;
    // Called before every chunk of data the copy moves (at least once per file), on the copying
    // thread: lets a benchmark or a check slow copies down, hold one, or change a source while
    // it is copied.
    std::function<void()> beforeChunk;
};

// A file named relative to an open folder (or to the working folder with platform::files::kHere),
// so that a folder copy resolves each folder once rather than once per file.
struct FileRef {
    int folder;
    QByteArray name;
};

// Copies one regular file over the target path without ever leaving a half-written target, and
// says "copied" only once the copy would survive a crash or a pulled plug: the data goes into a
// locked "~" temporary file in the target's folder, is flushed to the disk, replaces the target
// in one rename, and the folder is flushed too. Permissions and modification time come along,
// and holes of a sparse file stay holes; a replaced target's owner (when run by root) and its
// extended attributes and ACLs stay. A source that changes while it is copied is copied again
// once, then given up ("source changed during the copy"). The old target stays untouched when
// anything fails, the flush included, and no temporary file is left behind. A target that is
// the source itself, a folder, or lacks its owner-write bit is not replaced. Folders are never
// created. Paths are raw file-system bytes.
CopyOutcome copyFileReplacing(const QByteArray& source, const QByteArray& target,
                              const CopyControl& control = {});
CopyOutcome copyFileReplacing(const FileRef& source, const FileRef& target,
                              const CopyControl& control = {});

// The same copy in its steps, so that many copies into one folder share one flush: a prepared
// copy has its data and attributes written to its temporary file but has not replaced anything.
struct PendingCopy {
    std::unique_ptr<LockedTemp> out;
    FileRef target;
    QByteArray folder; // the target's folder part, relative to target.folder
    qint64 size = 0;   // bytes written
    bool replacesLarge = false;
    QString note; // see CopyOutcome::note
    CopyRoute route = CopyRoute::None;
};

// Either a final outcome (a copy not made, or left alone as unchanged) or a pending copy.
struct PreparedCopy {
    CopyOutcome outcome;
    std::unique_ptr<PendingCopy> pending;
};

PreparedCopy prepareCopy(const FileRef& source, const FileRef& target, const CopyControl& control);

// Flushes a pending copy's data to the disk; 0 or an errno value.
int syncData(const PendingCopy& copy);

// Puts a pending copy, flushed before, in the target's place. The folder still needs syncFolder
// before the copy may be called lasting.
CopyOutcome commitCopy(PendingCopy& copy, const CopyControl& control);

// Flushes a folder's entries (after renames in it); 0 or an errno value. `folder` is a
// descriptor (any kind, one to name things by too) with `prefix` relative to it, or
// platform::files::kHere with a path.
int syncFolder(int folder, const QByteArray& prefix);

// The reason of a copy not made because its data or its folder could not be flushed.
QString flushFailure(int error);

// Whether a copy has been asked to stop.
inline bool cancelled(const std::atomic<bool>* cancel) {
    return cancel && cancel->load(std::memory_order_relaxed);
}

// A file-size limit must fail the write, not kill the program in the middle of a copy; the
// files of a flush batch need more descriptors than the usual soft limit gives.
void prepareProcessForCopying();

} // namespace core
