#include "core/atomic_copy.h"

#include "core/copy_routes.h"
#include "core/data_copy.h"
#include "core/deferred_unlink.h"
#include "core/file_system.h"
#include "core/temp_names.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace core {

namespace {

constexpr off_t kLargeFile = 8 << 20; // worth freeing in the background when replaced
constexpr int kSourceChanged = -2;    // an outcome of our own beside the errno values
// listxattrat(2), by its number: the C library may not name it yet. Every architecture numbers
// the calls added since Linux 5.1 alike.
#ifdef SYS_listxattrat
constexpr long kListXattrAt = SYS_listxattrat;
#else
constexpr long kListXattrAt = 465;
#endif

class Fd {
public:
    explicit Fd(int fd = -1)
        : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_);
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

// The folder part of a path; empty for a bare name.
QByteArray folderOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return {};
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

// "no space left on device (needs 300 MB free, 84 MB free)": the new copy is written whole
// beside the old target before it takes its place, so it needs room for all of itself.
QString noRoom(int folderFd, const QByteArray& folder, qint64 needed) {
    const int fd = folder.isEmpty()
                       ? folderFd
                       : ::openat(folderFd, folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct statfs fs {};
    const bool known = fd >= 0 && ::fstatfs(fd, &fs) == 0;
    if (fd >= 0 && fd != folderFd)
        ::close(fd);
    if (!known)
        return reason::kNoSpace;
    const QLocale locale;
    const auto size = [&locale](qint64 bytes) {
        return locale.formattedDataSize(bytes, 0, QLocale::DataSizeSIFormat);
    };
    return QStringLiteral("%1 (needs %2 free, %3 free)")
        .arg(reason::kNoSpace, size(needed), size(qint64(fs.f_bavail) * qint64(fs.f_bsize)));
}

CopyOutcome failed(QString why) {
    return CopyOutcome{false, std::move(why), false, {}};
}

bool sameState(const struct stat& a, const struct stat& b) {
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ctim.tv_sec == b.st_ctim.tv_sec &&
           a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

qint64 nanos(const struct timespec& t) {
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// How long the source must wait before it counts as left alone. A write updates the time stamps
// when it starts, to the clock's coarse tick, and a long write goes on after that; a file system
// that keeps whole seconds only (or FAT's two) hides more.
qint64 settleTime(const struct stat& src, const CopyControl& ctl) {
    const bool wholeSeconds = src.st_ctim.tv_nsec == 0 && src.st_mtim.tv_nsec == 0;
    return ctl.settleNs + (wholeSeconds ? qint64(2) * 1000000000 : 0);
}

// Nanoseconds until the source has been left alone long enough; 0 when it has.
qint64 untilSettled(const struct stat& src, const CopyControl& ctl) {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const qint64 changed = std::max(nanos(src.st_ctim), nanos(src.st_mtim));
    return std::max<qint64>(0, changed + settleTime(src, ctl) - nanos(now));
}

// Sleeps, looking at the cancel flag now and then; false when cancelled.
bool waitFor(qint64 ns, const CopyControl& ctl) {
    constexpr qint64 kStep = 50000000;
    while (ns > 0) {
        if (cancelled(ctl.cancel))
            return false;
        const qint64 step = std::min(ns, kStep);
        const struct timespec t { time_t(step / 1000000000), long(step % 1000000000) };
        ::nanosleep(&t, nullptr);
        ns -= step;
    }
    return !cancelled(ctl.cancel);
}

// Copies the data and checks that the source did not change meanwhile (size, modification and
// change time). A source written to just before reading starts may still be in the middle of a
// write that no time stamp shows yet, so it is waited for first. A source that changed while
// read, or was still being written, is copied once more; one that changes again is left for
// the next run rather than copied torn. *src is updated to what was copied.
int copyStableData(int in, int out, struct stat* src, const CopyControl& ctl, CopyRoute* used) {
    for (int attempt = 0;; ++attempt) {
        if (const qint64 wait = untilSettled(*src, ctl); wait > 0) {
            if (!waitFor(std::min(wait, settleTime(*src, ctl)), ctl))
                return ECANCELED;
            if (::fstat(in, src) != 0)
                return errno;
            if (untilSettled(*src, ctl) > 0)
                return kSourceChanged; // still being written
        }
        if (const int error = copyData(in, out, *src, ctl, used))
            return error;
        struct stat now {};
        if (::fstat(in, &now) != 0)
            return errno;
        if (sameState(now, *src))
            return 0;
        if (attempt == 1)
            return kSourceChanged;
        *src = now;
        if (::ftruncate(out, 0) != 0 || ::lseek(out, 0, SEEK_SET) != 0 ||
            ::lseek(in, 0, SEEK_SET) != 0)
            return errno;
    }
}

bool sameTime(const struct timespec& source, const struct timespec& target, qint64 slackNs) {
    const qint64 diff = (qint64(source.tv_sec) - qint64(target.tv_sec)) * 1000000000 +
                        (qint64(source.tv_nsec) - qint64(target.tv_nsec));
    if (slackNs > 0)
        return diff > -slackNs && diff < slackNs;
    // A target without fractions on a file system that keeps whole seconds only.
    return diff == 0 || (target.tv_nsec == 0 && source.tv_sec == target.tv_sec);
}

// The quick check of an update: a target that is a regular file of the source's size and
// modification time already holds the source. A link or anything else in its place does not.
bool targetMatches(const FileRef& source, const FileRef& target, qint64 slackNs, bool noFollow) {
    struct stat src {};
    struct stat dst {};
    return ::fstatat(source.folder, source.name.constData(), &src,
                     noFollow ? AT_SYMLINK_NOFOLLOW : 0) == 0 &&
           S_ISREG(src.st_mode) &&
           ::fstatat(target.folder, target.name.constData(), &dst, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(dst.st_mode) && src.st_size == dst.st_size &&
           sameTime(src.st_mtim, dst.st_mtim, slackNs);
}

} // namespace

namespace {

// Where a copy stands after its checks of the target: why it cannot be made, or nothing.
struct TargetState {
    QString problem;
    bool exists = false;
    struct stat old {};
};

// A large regular file about to be replaced (`old` as looked at): the memory that caches its
// data is given back now, for the new data to take at once, rather than when the rename frees
// it. Newly taken memory can cost more: on a virtual machine that hands freed memory back to its
// host, copying into it took twice the CPU time (4 x 256 MiB: 1.0 s against 0.5 s, as `cp`).
void forgetCachedData(const FileRef& target, const struct stat& old) {
    const int fd = ::openat(target.folder, target.name.constData(),
                            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return;
    struct stat now {};
    if (::fstat(fd, &now) == 0 && S_ISREG(now.st_mode) && now.st_dev == old.st_dev &&
        now.st_ino == old.st_ino)
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

TargetState checkTarget(const FileRef& target, const QByteArray& folder, const struct stat& src) {
    TargetState t;
    t.exists = ::fstatat(target.folder, target.name.constData(), &t.old, AT_SYMLINK_NOFOLLOW) == 0;
    if (t.exists) {
        if (t.old.st_dev == src.st_dev && t.old.st_ino == src.st_ino)
            t.problem = reason::kSameFile;
        else if (S_ISDIR(t.old.st_mode))
            t.problem = reason::kTargetIsFolder;
        // Mode bits, not access(2): root may write anything, yet a read-only target is the
        // user's wish to keep it.
        else if (S_ISREG(t.old.st_mode) && !(t.old.st_mode & S_IWUSR))
            t.problem = reason::kTargetReadOnly;
    } else if (errno == ENOENT || errno == ENOTDIR) {
        struct stat dir {};
        if (::fstatat(target.folder, folder.isEmpty() ? "." : folder.constData(), &dir, 0) != 0)
            t.problem = errno == ENOENT ? reason::kDestinationMissing : reasonFor(errno);
        else if (!S_ISDIR(dir.st_mode))
            t.problem = reason::kDestinationNotFolder;
    } else {
        t.problem = reasonFor(errno);
    }
    return t;
}

// A path by which the xattr calls, which take no folder descriptor, reach a file.
QByteArray reachable(const FileRef& file) {
    if (file.folder == AT_FDCWD)
        return file.name;
    return "/proc/self/fd/" + QByteArray::number(file.folder) + '/' + file.name;
}

// The size of the list of a file's extended attribute names, asked relative to its folder
// (listxattrat, Linux 6.13) where the kernel can, which spares a walk through /proc for the
// many targets that have none; -1 with errno set otherwise.
ssize_t attributeListSize(const FileRef& file) {
    static std::atomic<bool> noListAt{false};
    if (file.folder != AT_FDCWD && !noListAt.load(std::memory_order_relaxed)) {
        const long size = ::syscall(kListXattrAt, file.folder, file.name.constData(),
                                    AT_SYMLINK_NOFOLLOW, nullptr, size_t(0));
        if (size >= 0 || errno != ENOSYS)
            return ssize_t(size);
        noListAt.store(true, std::memory_order_relaxed);
    }
    return ::llistxattr(reachable(file).constData(), nullptr, 0);
}

// The extended attributes of the target being replaced (its ACLs among them) go to the new
// file, where the file system keeps them. Best effort: a name the new file refuses is left out.
void keepAttributes(const FileRef& target, int out) {
    if (attributeListSize(target) <= 0)
        return;
    const QByteArray path = reachable(target);
    const ssize_t size = ::llistxattr(path.constData(), nullptr, 0);
    if (size <= 0)
        return;
    QByteArray names(size, '\0');
    const ssize_t got = ::llistxattr(path.constData(), names.data(), size_t(size));
    for (qsizetype at = 0; got > 0 && at < got;) {
        const char* name = names.constData() + at;
        at += qsizetype(std::strlen(name)) + 1;
        const ssize_t length = ::lgetxattr(path.constData(), name, nullptr, 0);
        if (length < 0)
            continue;
        QByteArray value(length, '\0');
        if (::lgetxattr(path.constData(), name, value.data(), size_t(length)) == length)
            (void)::fsetxattr(out, name, value.constData(), size_t(length), 0);
    }
}

// Owner (root only: nobody else may give files away), attributes of the replaced target, then
// the source's permissions and times. Answers what could not be kept, or nothing.
QString carryOver(int out, const struct stat& src, const TargetState& t, const FileRef& target) {
    if (t.exists && S_ISREG(t.old.st_mode)) {
        if (::geteuid() == 0)
            (void)::fchown(out, t.old.st_uid, t.old.st_gid);
        keepAttributes(target, out);
    }
    QStringList lost;
    if (::fchmod(out, src.st_mode & 07777) != 0)
        lost << QStringLiteral("permissions not kept: %1").arg(systemMessage(errno));
    const struct timespec times[2] = {src.st_atim, src.st_mtim};
    if (::futimens(out, times) != 0)
        lost << QStringLiteral("modification time not kept: %1").arg(systemMessage(errno));
    return lost.join(QStringLiteral(", "));
}

// A descriptor that the flush calls accept for a folder (an O_PATH one does not).
int openForSync(int folder, const QByteArray& prefix) {
    return ::openat(folder, prefix.isEmpty() ? "." : prefix.constData(),
                    O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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

    // O_NONBLOCK: a pipe swapped in after the caller's checks must not hang the copy. It has no
    // effect on regular files, so it can stay on.
    const int follow = ctl.noFollow ? O_NOFOLLOW : 0;
    Fd in(::openat(source.folder, source.name.constData(),
                   O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | follow));
    if (in.get() < 0) {
        if (errno == ELOOP && ctl.noFollow)
            return notMade(reason::kSymbolicLink);
        return notMade(errno == ENOENT ? reason::kSourceMissing : reasonFor(errno));
    }
    struct stat src {};
    if (::fstat(in.get(), &src) != 0)
        return notMade(reasonFor(errno));
    if (!S_ISREG(src.st_mode))
        return notMade(reason::kSourceNotFile);
    if (src.st_size > ctl.largestFile)
        return notMade(ctl.tooLarge);

    // A bare name relative to the working folder names no folder we were given to write into.
    const QByteArray folder = folderOf(target.name);
    if (folder.isEmpty() && target.folder == AT_FDCWD)
        return notMade(reason::kDestinationMissing);
    const TargetState state = checkTarget(target, folder, src);
    if (!state.problem.isEmpty())
        return notMade(state.problem);

    const bool replacesLarge =
        state.exists && S_ISREG(state.old.st_mode) && state.old.st_size >= kLargeFile;
    if (replacesLarge)
        forgetCachedData(target, state.old);
    auto out = std::make_unique<LockedTemp>(target.folder, folder, qint64(src.st_size), ctl.routes);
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
        return notMade(noRoom(target.folder, folder, qint64(src.st_size)));
    }
    if (error != 0)
        return notMade(error == kSourceChanged ? reason::kSourceChanged : reasonFor(error));
    auto pending = std::make_unique<PendingCopy>();
    pending->out = std::move(out);
    pending->target = target;
    pending->folder = folder;
    pending->size = qint64(src.st_size);
    pending->replacesLarge = replacesLarge;
    pending->note = note;
    pending->route = route;
    return PreparedCopy{CopyOutcome{}, std::move(pending)};
}

int syncData(const PendingCopy& copy) {
    if (::fdatasync(copy.out->lockFd()) == 0 || flushUnsupported(errno))
        return 0;
    return errno;
}

CopyOutcome commitCopy(PendingCopy& copy, const CopyControl& ctl) {
    const FileRef& target = copy.target;
    int error = cancelled(ctl.cancel) ? ECANCELED : copy.out->giveName();
    // Replacing a large file frees its blocks inside the rename, which takes the kernel a while.
    // A second name keeps the old file alive through the rename; it goes on a background thread.
    QByteArray oldName;
    int oldLock = -1;
    if (error == 0 && copy.replacesLarge)
        oldName = linkOldTarget(target.folder, copy.folder, target.name, &oldLock);
    if (error == 0 && ::renameat(target.folder, copy.out->name().constData(), target.folder,
                                 target.name.constData()) != 0)
        error = errno;
    if (error == 0)
        copy.out->forgetName(); // it is the target now
    if (!oldName.isEmpty()) {
        if (error == 0) {
            unlinkLater(target.folder, oldName, oldLock);
        } else {
            ::unlinkat(target.folder, oldName.constData(), 0);
            ::close(oldLock);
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
    if (::fsync(dir.get()) == 0 || flushUnsupported(errno))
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
    return copyFileReplacing(FileRef{AT_FDCWD, source}, FileRef{AT_FDCWD, target}, ctl);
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
    ::signal(SIGXFSZ, SIG_IGN);
    // A reader of our output that goes away (`| head`) must not end a run in the middle: the
    // failed write is noticed and said instead.
    ::signal(SIGPIPE, SIG_IGN);
    struct rlimit files {};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = std::min<rlim_t>(files.rlim_max, 65536);
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
}

} // namespace core
