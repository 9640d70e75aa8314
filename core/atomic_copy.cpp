#include "core/atomic_copy.h"

#include "core/copy_routes.h"
#include "core/data_copy.h"
#include "core/deferred_unlink.h"
#include "core/file_system.h"
#include "core/paths.h"
#include "core/temp_names.h"

#include <QLocale>
#include <QStringList>

#include "platform/file_calls.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

namespace core {

namespace {

namespace files = platform::files;

constexpr qint64 kLargeFile = 8 << 20; // worth freeing in the background when replaced
constexpr int kSourceChanged = -2;     // an outcome of our own beside the errno values

class Fd {
public:
    explicit Fd(int fd = -1)
        : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0)
            files::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

QString reasonFor(int error) {
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return reason::kNoSpace;
    case ECANCELED:
        return reason::kCancelled;
    default:
        return systemMessage(error);
    }
}

// The folder part of a path; empty for a bare name. Where the system's separator is the
// backslash (Windows), the slash separates too, as it does for the system.
QByteArray folderOf(const QByteArray& path) {
    qsizetype slash = path.lastIndexOf('/');
    if (separatorOf() == QLatin1Char('\\'))
        slash = std::max(slash, path.lastIndexOf('\\'));
    if (slash < 0)
        return {};
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

// "no space left on device (needs 300 MB free, 84 MB free)": the new copy is written whole
// beside the old target before it takes its place, so it needs room for all of itself.
QString noRoom(int folderFd, const QByteArray& folder, qint64 needed) {
    const int fd = folder.isEmpty() ? folderFd
                                    : files::openAt(folderFd, folder.constData(),
                                                    files::kPathOnly | files::kFolder);
    files::DiskFacts disk;
    const bool known = fd >= 0 && files::diskFactsOf(fd, &disk) == 0;
    if (fd >= 0 && fd != folderFd)
        files::close(fd);
    if (!known)
        return reason::kNoSpace;
    const QLocale locale;
    const auto size = [&locale](qint64 bytes) {
        return locale.formattedDataSize(bytes, 0, QLocale::DataSizeSIFormat);
    };
    return QStringLiteral("%1 (needs %2 free, %3 free)")
        .arg(reason::kNoSpace, size(needed), size(disk.available));
}

CopyOutcome failed(QString why) {
    return CopyOutcome{false, std::move(why), false, {}};
}

bool sameState(const files::Status& a, const files::Status& b) {
    return a.size == b.size && a.modifiedNs == b.modifiedNs && a.changedNs == b.changedNs;
}

// How long the source must wait before it counts as left alone. A write updates the time stamps
// when it starts, to the clock's coarse tick, and a long write goes on after that; a file system
// that keeps whole seconds only (or FAT's two) hides more.
qint64 settleTime(const files::Status& src, const CopyControl& ctl) {
    constexpr qint64 kSecond = 1000000000;
    const bool wholeSeconds = src.changedNs % kSecond == 0 && src.modifiedNs % kSecond == 0;
    return ctl.settleNs + (wholeSeconds ? qint64(2) * 1000000000 : 0);
}

// Nanoseconds until the source has been left alone long enough; 0 when it has.
qint64 untilSettled(const files::Status& src, const CopyControl& ctl) {
    const qint64 now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    const qint64 changed = std::max(src.changedNs, src.modifiedNs);
    return std::max<qint64>(0, changed + settleTime(src, ctl) - now);
}

// Sleeps, looking at the cancel flag now and then; false when cancelled.
bool waitFor(qint64 ns, const CopyControl& ctl) {
    constexpr qint64 kStep = 50000000;
    while (ns > 0) {
        if (cancelled(ctl.cancel))
            return false;
        const qint64 step = std::min(ns, kStep);
        std::this_thread::sleep_for(std::chrono::nanoseconds(step));
        ns -= step;
    }
    return !cancelled(ctl.cancel);
}

// Copies the data and checks that the source did not change meanwhile (size, modification and
// change time). A source written to just before reading starts may still be in the middle of a
// write that no time stamp shows yet, so it is waited for first. A source that changed while
// read, or was still being written, is copied once more; one that changes again is left for
// the next run rather than copied torn. *src is updated to what was copied.
int copyStableData(int in, int out, files::Status* src, const CopyControl& ctl, CopyRoute* used) {
    for (int attempt = 0;; ++attempt) {
        if (const qint64 wait = untilSettled(*src, ctl); wait > 0) {
            if (!waitFor(std::min(wait, settleTime(*src, ctl)), ctl))
                return ECANCELED;
            if (files::statusOf(in, src) != 0)
                return errno;
            if (untilSettled(*src, ctl) > 0)
                return kSourceChanged; // still being written
        }
        if (const int error = copyData(in, out, *src, ctl, used))
            return error;
        files::Status now;
        if (files::statusOf(in, &now) != 0)
            return errno;
        if (sameState(now, *src))
            return 0;
        if (attempt == 1)
            return kSourceChanged;
        *src = now;
        if (files::truncate(out, 0) != 0 || files::seek(out, 0) != 0 || files::seek(in, 0) != 0)
            return errno;
    }
}

bool sameTime(qint64 sourceNs, qint64 targetNs, qint64 slackNs) {
    const qint64 diff = sourceNs - targetNs;
    if (slackNs > 0)
        return diff > -slackNs && diff < slackNs;
    // A target without fractions on a file system that keeps whole seconds only.
    constexpr qint64 kSecond = 1000000000;
    const auto seconds = [](qint64 ns) {
        return ns >= 0 ? ns / kSecond : (ns + 1) / kSecond - 1;
    };
    return diff == 0 || (targetNs % kSecond == 0 && seconds(sourceNs) == seconds(targetNs));
}

// The quick check of an update: a target that is a regular file of the source's size and
// modification time already holds the source. A link or anything else in its place does not.
bool targetMatches(const FileRef& source, const FileRef& target, qint64 slackNs, bool noFollow) {
    files::Status src;
    files::Status dst;
    return files::statusAt(source.folder, source.name.constData(), &src, !noFollow) == 0 &&
           src.isFile() &&
           files::statusAt(target.folder, target.name.constData(), &dst, false) == 0 &&
           dst.isFile() && src.size == dst.size &&
           sameTime(src.modifiedNs, dst.modifiedNs, slackNs);
}

} // namespace

namespace {

// Where a copy stands after its checks of the target: why it cannot be made, or nothing.
struct TargetState {
    QString problem;
    bool exists = false;
    files::Status old;
};

// A large regular file about to be replaced (`old` as looked at): the memory that caches its
// data is given back now, for the new data to take at once, rather than when the rename frees
// it. Newly taken memory can cost more: on a virtual machine that hands freed memory back to its
// host, copying into it took twice the CPU time (4 x 256 MiB: 1.0 s against 0.5 s, as `cp`).
void forgetCachedData(const FileRef& target, const files::Status& old) {
    const int fd = files::openAt(target.folder, target.name.constData(),
                                 files::kRead | files::kNoFollow | files::kNonBlocking);
    if (fd < 0)
        return;
    files::Status now;
    if (files::statusOf(fd, &now) == 0 && now.isFile() && now.sameFileAs(old))
        files::dropCache(fd);
    files::close(fd);
}

TargetState checkTarget(const FileRef& target, const QByteArray& folder, const files::Status& src) {
    TargetState t;
    t.exists = files::statusAt(target.folder, target.name.constData(), &t.old, false) == 0;
    if (t.exists) {
        if (t.old.sameFileAs(src))
            t.problem = reason::kSameFile;
        else if (t.old.isFolder())
            t.problem = reason::kTargetIsFolder;
        // Mode bits, not access(2): root may write anything, yet a read-only target is the
        // user's wish to keep it.
        else if (t.old.isFile() && !(t.old.permissions & 0200))
            t.problem = reason::kTargetReadOnly;
    } else if (errno == ENOENT || errno == ENOTDIR) {
        files::Status dir;
        if (files::statusAt(target.folder, folder.isEmpty() ? "." : folder.constData(), &dir,
                            true) != 0)
            t.problem = errno == ENOENT ? reason::kDestinationMissing : reasonFor(errno);
        else if (!dir.isFolder())
            t.problem = reason::kDestinationNotFolder;
    } else {
        t.problem = reasonFor(errno);
    }
    return t;
}

// Owner (root only: nobody else may give files away), attributes of the replaced target, then
// the source's permissions and times. Answers what could not be kept, or nothing.
QString carryOver(int out, const files::Status& src, const TargetState& t, const FileRef& target) {
    if (t.exists && t.old.isFile()) {
        if (files::privileged())
            (void)files::setOwner(out, t.old.owner, t.old.group);
        // Its extended attributes (its ACLs among them), where the file system keeps them.
        files::copyExtendedAttributes(target.folder, target.name.constData(), out);
    }
    QStringList lost;
    if (files::setPermissions(out, src.permissions) != 0)
        lost << QStringLiteral("permissions not kept: %1").arg(systemMessage(errno));
    if (files::setTimes(out, src.accessedNs, src.modifiedNs) != 0)
        lost << QStringLiteral("modification time not kept: %1").arg(systemMessage(errno));
    return lost.join(QStringLiteral(", "));
}

// A descriptor that the flush calls accept for a folder (one opened only to name things by does
// not).
int openForSync(int folder, const QByteArray& prefix) {
    return files::openAt(folder, prefix.isEmpty() ? "." : prefix.constData(), files::kFolder);
}

// File systems that cannot flush a file or a folder say so with these; there is nothing more
// to ask of them.
bool flushUnsupported(int error) {
    return error == EINVAL || error == EOPNOTSUPP || error == ENOSYS;
}

} // namespace

PreparedCopy prepareCopy(const FileRef& source, const FileRef& target, const CopyControl& ctl) {
    auto notMade = [](QString why) {
        return PreparedCopy{failed(std::move(why)), nullptr};
    };
    if (source.name.isEmpty() || target.name.isEmpty())
        return notMade(reason::kEmptyPath);
    if (ctl.onlyChanged && targetMatches(source, target, ctl.timeSlackNs, ctl.noFollow))
        return PreparedCopy{CopyOutcome{false, {}, true, {}}, nullptr};

    // Not blocking: a pipe swapped in after the caller's checks must not hang the copy. It has no
    // effect on regular files, so it can stay on.
    const unsigned follow = ctl.noFollow ? unsigned(files::kNoFollow) : 0u;
    Fd in(files::openAt(source.folder, source.name.constData(),
                        files::kRead | files::kNonBlocking | follow));
    if (in.get() < 0) {
        if (errno == ELOOP && ctl.noFollow)
            return notMade(reason::kSymbolicLink);
        return notMade(errno == ENOENT ? reason::kSourceMissing : reasonFor(errno));
    }
    files::Status src;
    if (files::statusOf(in.get(), &src) != 0)
        return notMade(reasonFor(errno));
    if (!src.isFile())
        return notMade(reason::kSourceNotFile);
    if (src.size > ctl.largestFile)
        return notMade(ctl.tooLarge);

    // A bare name relative to the working folder names no folder we were given to write into.
    const QByteArray folder = folderOf(target.name);
    if (folder.isEmpty() && target.folder == files::kHere)
        return notMade(reason::kDestinationMissing);
    const TargetState state = checkTarget(target, folder, src);
    if (!state.problem.isEmpty())
        return notMade(state.problem);

    const bool replacesLarge = state.exists && state.old.isFile() && state.old.size >= kLargeFile;
    if (replacesLarge)
        forgetCachedData(target, state.old);
    auto out = std::make_unique<LockedTemp>(target.folder, folder, src.size, ctl.routes);
    if (out->fd() < 0)
        return notMade(out->error() == ENOENT ? reason::kDestinationMissing
                                              : reasonFor(out->error()));
    CopyRoute route = CopyRoute::None;
    int error = copyStableData(in.get(), out->fd(), &src, ctl, &route);
    QString note;
    if (error == 0)
        note = carryOver(out->fd(), src, state, target);
    const int closeError = out->closeData();
    if (error == 0)
        error = closeError;
    if (error == 0 && cancelled(ctl.cancel))
        error = ECANCELED;
    if (error == ENOSPC || error == EDQUOT) {
        out.reset(); // what it took is free again before the room is measured
        return notMade(noRoom(target.folder, folder, src.size));
    }
    if (error != 0)
        return notMade(error == kSourceChanged ? reason::kSourceChanged : reasonFor(error));
    auto pending = std::make_unique<PendingCopy>();
    pending->out = std::move(out);
    pending->target = target;
    pending->folder = folder;
    pending->size = src.size;
    pending->replacesLarge = replacesLarge;
    pending->note = note;
    pending->route = route;
    return PreparedCopy{CopyOutcome{}, std::move(pending)};
}

int syncData(const PendingCopy& copy) {
    if (files::syncData(copy.out->lockFd()) == 0 || flushUnsupported(errno))
        return 0;
    return errno;
}

CopyOutcome commitCopy(PendingCopy& copy, const CopyControl& ctl) {
    const FileRef& target = copy.target;
    int error = cancelled(ctl.cancel) ? ECANCELED : copy.out->giveName();
    // Replacing a large file frees its blocks inside the rename, which takes the kernel a while.
    // A second name keeps the old file alive through the rename; it goes on a background thread.
    // (Where a rename cannot replace a file held open, the old file is not held.)
    QByteArray oldName;
    int oldLock = -1;
    if (error == 0 && copy.replacesLarge && files::renameReplacesOpenFiles())
        oldName = linkOldTarget(target.folder, copy.folder, target.name, &oldLock);
    if (error == 0 && files::renameAt(target.folder, copy.out->name().constData(), target.folder,
                                      target.name.constData()) != 0)
        error = errno;
    if (error == 0)
        copy.out->forgetName(); // it is the target now
    if (!oldName.isEmpty()) {
        if (error == 0) {
            unlinkLater(target.folder, oldName, oldLock);
        } else {
            files::unlinkAt(target.folder, oldName.constData());
            files::close(oldLock);
        }
    }
    copy.out.reset();
    if (error != 0)
        return failed(reasonFor(error));
    CopyOutcome made{true, {}, false, copy.note};
    made.route = copy.route;
    return made;
}

int syncFolder(int folder, const QByteArray& prefix) {
    const Fd dir(openForSync(folder, prefix));
    if (dir.get() < 0)
        return errno;
    if (files::syncAll(dir.get()) == 0 || flushUnsupported(errno))
        return 0;
    return errno;
}

QString flushFailure(int error) {
    if (error == ENOSPC || error == EDQUOT)
        return reason::kNoSpace;
    return QStringLiteral("%1 while writing to the disk").arg(systemMessage(error));
}

CopyOutcome copyFileReplacing(const QByteArray& source, const QByteArray& target,
                              const CopyControl& ctl) {
    return copyFileReplacing(FileRef{files::kHere, source}, FileRef{files::kHere, target}, ctl);
}

CopyOutcome copyFileReplacing(const FileRef& source, const FileRef& target,
                              const CopyControl& ctl) {
    PreparedCopy prepared = prepareCopy(source, target, ctl);
    if (!prepared.pending)
        return prepared.outcome;
    PendingCopy& copy = *prepared.pending;
    if (const int error = syncData(copy))
        return failed(flushFailure(error)); // the old target stays
    CopyOutcome outcome = commitCopy(copy, ctl);
    if (!outcome.copied)
        return outcome;
    if (const int error = syncFolder(target.folder, copy.folder))
        return failed(flushFailure(error));
    return outcome;
}

void prepareProcessForCopying() {
    files::prepareProcessForWriting();
    files::raiseOpenFileLimit();
}

} // namespace core
