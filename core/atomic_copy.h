#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>

namespace core {

struct CopyOutcome {
    bool copied = false;
    QString reason;         // short and human, set when a copy was needed but not made
    bool unchanged = false; // the target already matched the source: no copy was needed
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
} // namespace reason

// Copies one regular file over the target path without ever leaving a half-written target:
// the data goes into a locked "~" temporary file in the target's folder, which then replaces
// the target in one rename. Permissions and modification time come along, and holes of a
// sparse file stay holes. A source that changes while it is copied is copied again once, then
// given up ("source changed during the copy"). The old target stays untouched when anything
// fails, and no temporary file is left behind. A target that is the
// source itself, a folder, or lacks its owner-write bit is not replaced. Folders are never
// created. Paths are raw file-system bytes.
// What a copy checks between chunks of data: whether to stop, and whom to tell how far into the
// file it has come (called after every chunk, on the copying thread).
struct CopyControl {
    const std::atomic<bool>* cancel = nullptr;
    std::function<void(qint64 bytesDone, qint64 size)> progressed;
    // When set, a target that already matches its source (a regular file of the same size and
    // modification time) is left as it is, at the cost of one stat of each and nothing more.
    bool onlyChanged = false;
    // How far apart the two modification times may be and still match: 0 for file systems
    // that keep them exactly; FAT keeps them to 2 s. See modificationTimeSlack.
    qint64 timeSlackNs = 0;
};

// How coarse the modification times of the file system holding this folder are, in
// nanoseconds: 2 s on FAT, else 0. `folder` is an open descriptor, or -1 with `path` naming it.
qint64 modificationTimeSlack(int folder, const QByteArray& path = {});

CopyOutcome copyFileReplacing(const QByteArray& source, const QByteArray& target,
                              const CopyControl& control = {});

// A file named relative to an open folder (or to the working folder with AT_FDCWD), so that a
// folder copy resolves each folder once rather than once per file.
struct FileRef {
    int folder;
    QByteArray name;
};

CopyOutcome copyFileReplacing(const FileRef& source, const FileRef& target,
                              const CopyControl& control = {});

// Whether a copy has been asked to stop.
inline bool cancelled(const std::atomic<bool>* cancel) {
    return cancel && cancel->load(std::memory_order_relaxed);
}

// Called before every chunk of data that a copy moves (at least once per file), on the copying
// thread. Lets a benchmark or a check slow copies down or change a source while it is copied.
void setChunkHook(void (*hook)());

// A file-size limit must fail the write, not kill the program in the middle of a copy.
void prepareProcessForCopying();

} // namespace core
