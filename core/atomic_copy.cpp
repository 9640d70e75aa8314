#include "core/atomic_copy.h"

#include "core/deferred_unlink.h"
#include "core/file_system.h"
#include "core/temp_names.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <linux/fs.h>
#include <mutex>
#include <set>
#include <sys/ioctl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace core {

namespace {

constexpr size_t kChunk = 16u << 20; // between two looks at the cancel flag
constexpr size_t kBuffer = 256u << 10;
constexpr off_t kLargeFile = 8 << 20; // worth freeing in the background when replaced
constexpr int kSourceChanged = -2;    // an outcome of our own beside the errno values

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

// Devices whose file system has said it cannot share blocks between files; asking again for
// every small file would cost a system call each.
class ReflinkRefusals {
public:
    bool contains(dev_t device) {
        std::lock_guard lock(mutex_);
        return devices_.count(device) != 0;
    }
    void add(dev_t device) {
        std::lock_guard lock(mutex_);
        devices_.insert(device);
    }

private:
    std::mutex mutex_;
    std::set<dev_t> devices_;
};

ReflinkRefusals& reflinkRefusals() {
    static ReflinkRefusals refusals;
    return refusals;
}

std::atomic<void (*)()> chunkHook{nullptr};

// Before every chunk of data: stops a cancelled copy, and gives a hook its turn.
bool goOn(const CopyControl& ctl) {
    if (auto hook = chunkHook.load(std::memory_order_relaxed))
        hook();
    return !cancelled(ctl.cancel);
}

// After every chunk: how far into the file the copy has come.
void moved(const CopyControl& ctl, off_t upTo, off_t size) {
    if (ctl.progressed)
        ctl.progressed(qint64(upTo), qint64(size));
}

// Copies `length` bytes at `from` in the source to the same place in the target, in the kernel
// where it can. Returns 0 or an errno value.
int copyRange(int in, int out, off_t from, off_t length, off_t size, const CopyControl& ctl) {
    off_t inAt = from;
    off_t outAt = from;
    bool kernelCopy = true;
    while (length > 0) {
        if (!goOn(ctl))
            return ECANCELED;
        const size_t want = size_t(std::min<off_t>(length, off_t(kChunk)));
        ssize_t n = -1;
        if (kernelCopy) {
            n = ::copy_file_range(in, &inAt, out, &outAt, want, 0);
            if (n < 0 &&
                (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL)) {
                kernelCopy = false;
                continue;
            }
        } else {
            static thread_local char buffer[kBuffer];
            n = ::pread(in, buffer, std::min(want, sizeof buffer), inAt);
            for (ssize_t written = 0; n > 0 && written < n;) {
                const ssize_t w =
                    ::pwrite(out, buffer + written, size_t(n - written), outAt + written);
                if (w < 0 && errno != EINTR)
                    return errno;
                written += std::max<ssize_t>(w, 0);
            }
            if (n > 0) {
                inAt += n;
                outAt += n;
            }
        }
        if (n == 0)
            return 0; // the source shrank: the change check sees it
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        length -= n;
        moved(ctl, inAt, size);
    }
    return 0;
}

// A file whose blocks cover much less than its size has holes: copy only its data and leave
// the holes as holes, as cp does. Returns 0, an errno value, or -1 where the file system cannot
// say where the data lies.
int copySparse(int in, int out, off_t size, const CopyControl& ctl) {
    for (off_t at = 0; at < size;) {
        const off_t data = ::lseek(in, at, SEEK_DATA);
        if (data < 0 && errno == ENXIO)
            break; // a hole to the end
        if (data < 0)
            return at == 0 ? -1 : errno;
        off_t hole = ::lseek(in, data, SEEK_HOLE);
        if (hole < 0 || hole > size)
            hole = size;
        if (data >= size)
            break;
        if (const int error = copyRange(in, out, data, hole - data, size, ctl))
            return error;
        at = hole;
    }
    return ::ftruncate(out, size) == 0 ? 0 : errno;
}

bool isSparse(const struct stat& st) {
    return S_ISREG(st.st_mode) && st.st_size > 0 && off_t(st.st_blocks) * 512 < st.st_size;
}

// Moves the data in the kernel where possible: a reflink, then copy_file_range, then sendfile,
// then plain reads and writes; a file with holes keeps them. Stops at the size the source had
// when opened. Returns 0 or an errno value.
int copyData(int in, int out, const struct stat& src, const CopyControl& ctl) {
    if (!goOn(ctl))
        return ECANCELED;
    if (!reflinkRefusals().contains(src.st_dev)) {
        if (::ioctl(out, FICLONE, in) == 0) {
            moved(ctl, src.st_size, src.st_size);
            return 0;
        }
        if (errno == EOPNOTSUPP || errno == ENOTTY || errno == EINVAL)
            reflinkRefusals().add(src.st_dev);
    }
    if (isSparse(src)) {
        const int error = copySparse(in, out, src.st_size, ctl);
        if (error >= 0)
            return error;
        // No data map here: copy it whole.
        if (::ftruncate(out, 0) != 0 || ::lseek(in, 0, SEEK_SET) != 0)
            return errno;
    }

    // Files that report no size (some kernel files) are read to their end.
    const off_t size = src.st_size;
    off_t copied = 0;
    auto done = [&](ssize_t n) {
        copied += n;
        moved(ctl, copied, size);
        return size > 0 && copied >= size;
    };
    bool kernelCopy = true;
    bool useSendfile = true;
    for (bool first = true;; first = false) {
        if (!first && !goOn(ctl))
            return ECANCELED;
        if (kernelCopy) {
            const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, kChunk, 0);
            if (n > 0) {
                if (done(n))
                    return 0;
                continue;
            }
            if (n == 0)
                return 0;
            if (errno == EINTR)
                continue;
            // Across file systems, or where the call is missing, fall back.
            if (errno != EXDEV && errno != ENOSYS && errno != EOPNOTSUPP && errno != EINVAL)
                return errno;
            kernelCopy = false;
        }
        if (useSendfile) {
            const ssize_t n = ::sendfile(out, in, nullptr, kChunk);
            if (n > 0) {
                if (done(n))
                    return 0;
                continue;
            }
            if (n == 0)
                return 0;
            if (errno == EINTR)
                continue;
            if (errno != EINVAL && errno != ENOSYS)
                return errno;
            useSendfile = false;
        }
        static thread_local char buffer[kBuffer];
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0)
            return 0;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        for (ssize_t written = 0; written < n;) {
            const ssize_t w = ::write(out, buffer + written, size_t(n - written));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            written += w;
        }
        if (done(n))
            return 0;
    }
}

// The folder part of a path; empty for a bare name.
QByteArray folderOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return {};
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

CopyOutcome failed(QString why) {
    return CopyOutcome{false, std::move(why), false};
}

bool sameState(const struct stat& a, const struct stat& b) {
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ctim.tv_sec == b.st_ctim.tv_sec &&
           a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// Copies the data and checks that the source did not change meanwhile (size, modification and
// change time); a source that did is copied once more, and one that changes again is left for
// the next run rather than copied torn. *src is updated to what was copied.
int copyStableData(int in, int out, struct stat* src, const CopyControl& ctl) {
    for (int attempt = 0;; ++attempt) {
        if (const int error = copyData(in, out, *src, ctl))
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
bool targetMatches(const FileRef& source, const FileRef& target, qint64 slackNs) {
    struct stat src {};
    struct stat dst {};
    return ::fstatat(source.folder, source.name.constData(), &src, 0) == 0 &&
           S_ISREG(src.st_mode) &&
           ::fstatat(target.folder, target.name.constData(), &dst, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(dst.st_mode) && src.st_size == dst.st_size &&
           sameTime(src.st_mtim, dst.st_mtim, slackNs);
}

} // namespace

qint64 modificationTimeSlack(int folder, const QByteArray& path) {
    struct statfs fs {};
    const int rc = folder >= 0 ? ::fstatfs(folder, &fs) : ::statfs(path.constData(), &fs);
    constexpr long kFat = 0x4d44; // MSDOS_SUPER_MAGIC
    return rc == 0 && long(fs.f_type) == kFat ? qint64(2) * 1000000000 : 0;
}

CopyOutcome copyFileReplacing(const QByteArray& source, const QByteArray& target,
                              const CopyControl& ctl) {
    return copyFileReplacing(FileRef{AT_FDCWD, source}, FileRef{AT_FDCWD, target}, ctl);
}

CopyOutcome copyFileReplacing(const FileRef& source, const FileRef& target,
                              const CopyControl& ctl) {
    if (source.name.isEmpty() || target.name.isEmpty())
        return failed(reason::kEmptyPath);
    if (ctl.onlyChanged && targetMatches(source, target, ctl.timeSlackNs))
        return CopyOutcome{false, {}, true};

    // O_NONBLOCK: a pipe swapped in after the caller's checks must not hang the copy. It has no
    // effect on regular files, so it can stay on.
    Fd in(::openat(source.folder, source.name.constData(),
                   O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (in.get() < 0)
        return failed(errno == ENOENT ? reason::kSourceMissing : reasonFor(errno));
    struct stat src {};
    if (::fstat(in.get(), &src) != 0)
        return failed(reasonFor(errno));
    if (!S_ISREG(src.st_mode))
        return failed(reason::kSourceNotFile);

    // A bare name relative to the working folder names no folder we were given to write into.
    const QByteArray folder = folderOf(target.name);
    if (folder.isEmpty() && target.folder == AT_FDCWD)
        return failed(reason::kDestinationMissing);
    struct stat old {};
    const bool targetExists =
        ::fstatat(target.folder, target.name.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (targetExists) {
        if (old.st_dev == src.st_dev && old.st_ino == src.st_ino)
            return failed(reason::kSameFile);
        if (S_ISDIR(old.st_mode))
            return failed(reason::kTargetIsFolder);
        // Mode bits, not access(2): root may write anything, yet a read-only target is the
        // user's wish to keep it.
        if (S_ISREG(old.st_mode) && !(old.st_mode & S_IWUSR))
            return failed(reason::kTargetReadOnly);
    } else if (errno == ENOENT || errno == ENOTDIR) {
        struct stat dir {};
        if (::fstatat(target.folder, folder.isEmpty() ? "." : folder.constData(), &dir, 0) != 0)
            return failed(errno == ENOENT ? reason::kDestinationMissing : reasonFor(errno));
        if (!S_ISDIR(dir.st_mode))
            return failed(reason::kDestinationNotFolder);
    } else {
        return failed(reasonFor(errno));
    }

    LockedTemp out(target.folder, folder);
    if (out.fd() < 0)
        return failed(out.error() == ENOENT ? reason::kDestinationMissing : reasonFor(out.error()));

    int error = copyStableData(in.get(), out.fd(), &src, ctl);
    if (error == 0) {
        // Permissions and times are best effort: some file systems refuse them, and the data
        // matters more.
        (void)::fchmod(out.fd(), src.st_mode & 07777);
        const struct timespec times[2] = {src.st_atim, src.st_mtim};
        (void)::futimens(out.fd(), times);
    }
    const int closeError = out.closeData();
    if (error == 0)
        error = closeError;
    if (error == 0 && cancelled(ctl.cancel))
        error = ECANCELED;
    if (error == 0)
        error = out.giveName();
    // Replacing a large file frees its blocks inside the rename, which takes the kernel a while.
    // A second name keeps the old file alive through the rename; it goes on a background thread.
    QByteArray oldName;
    int oldLock = -1;
    const bool replacesLarge = targetExists && S_ISREG(old.st_mode) && old.st_size >= kLargeFile;
    if (error == 0 && replacesLarge)
        oldName = linkOldTarget(target.folder, folder, target.name, &oldLock);
    if (error == 0 && ::renameat(target.folder, out.name().constData(), target.folder,
                                 target.name.constData()) != 0)
        error = errno;
    if (error == 0)
        out.forgetName(); // it is the target now
    if (!oldName.isEmpty()) {
        if (error == 0) {
            unlinkLater(target.folder, oldName, oldLock);
        } else {
            ::unlinkat(target.folder, oldName.constData(), 0);
            ::close(oldLock);
        }
    }
    if (error != 0)
        return failed(error == kSourceChanged ? reason::kSourceChanged : reasonFor(error));
    return CopyOutcome{true, {}, false};
}

void setChunkHook(void (*hook)()) {
    chunkHook.store(hook);
}

void prepareProcessForCopying() {
    ::signal(SIGXFSZ, SIG_IGN);
}

} // namespace core
