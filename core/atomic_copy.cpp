#include "core/atomic_copy.h"

#include "core/deferred_unlink.h"
#include "core/file_system.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <linux/fs.h>
#include <mutex>
#include <random>
#include <set>
#include <sys/ioctl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core {

namespace {

constexpr size_t kChunk = 16u << 20; // between two looks at the cancel flag
constexpr size_t kBuffer = 256u << 10;
constexpr off_t kLargeFile = 8 << 20; // worth freeing in the background when replaced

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
    // Closes now and says whether the close itself reported a failed write.
    int closeChecked() {
        const int rc = ::close(fd_);
        fd_ = -1;
        return rc == 0 ? 0 : errno;
    }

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

// Moves the data in the kernel where possible: a reflink, then copy_file_range, then sendfile,
// then plain reads and writes. Stops at the size the source had when opened (a file that grows
// meanwhile is copied as it was). Returns 0 or an errno value.
int copyData(int in, int out, const struct stat& src, const std::atomic<bool>* cancel) {
    if (!reflinkRefusals().contains(src.st_dev)) {
        if (::ioctl(out, FICLONE, in) == 0)
            return 0;
        if (errno == EOPNOTSUPP || errno == ENOTTY || errno == EINVAL)
            reflinkRefusals().add(src.st_dev);
    }

    // Files that report no size (some kernel files) are read to their end.
    const off_t size = src.st_size;
    off_t copied = 0;
    auto done = [&](ssize_t n) {
        copied += n;
        return size > 0 && copied >= size;
    };
    bool kernelCopy = true;
    bool useSendfile = true;
    for (;;) {
        if (cancelled(cancel))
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
    return CopyOutcome{false, std::move(why)};
}

// Creates "~replicanto-" and a random tail next to the target; answers the open descriptor and
// its path (relative to the target's folder descriptor), or -1 with errno set.
int createTemp(const FileRef& target, const QByteArray& folder, QByteArray& temp,
               const char* stem = "~replicanto-", bool create = true) {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 random{std::random_device{}()};
    const QByteArray prefix =
        folder.isEmpty() ? QByteArray() : folder + (folder.endsWith('/') ? "" : "/");
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = prefix + stem;
        for (int i = 0; i < 10; ++i)
            temp += kLetters[random() % (sizeof kLetters - 1)];
        if (!create) {
            // A name for a hard link to the old target.
            if (::linkat(target.folder, target.name.constData(), target.folder, temp.constData(),
                         0) == 0)
                return 0;
            if (errno != EEXIST)
                return -1;
            continue;
        }
        const int fd = ::openat(target.folder, temp.constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

} // namespace

CopyOutcome copyFileReplacing(const QByteArray& source, const QByteArray& target,
                              const std::atomic<bool>* cancel) {
    return copyFileReplacing(FileRef{AT_FDCWD, source}, FileRef{AT_FDCWD, target}, cancel);
}

CopyOutcome copyFileReplacing(const FileRef& source, const FileRef& target,
                              const std::atomic<bool>* cancel) {
    if (source.name.isEmpty() || target.name.isEmpty())
        return failed(reason::kEmptyPath);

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

    QByteArray temp;
    Fd out(createTemp(target, folder, temp));
    if (out.get() < 0)
        return failed(errno == ENOENT ? reason::kDestinationMissing : reasonFor(errno));

    int error = copyData(in.get(), out.get(), src, cancel);
    if (error == 0) {
        // Permissions and times are best effort: some file systems refuse them, and the data
        // matters more.
        (void)::fchmod(out.get(), src.st_mode & 07777);
        const struct timespec times[2] = {src.st_atim, src.st_mtim};
        (void)::futimens(out.get(), times);
    }
    const int closeError = out.closeChecked();
    if (error == 0)
        error = closeError;
    if (error == 0 && cancelled(cancel))
        error = ECANCELED;
    // Replacing a large file frees its blocks inside the rename, which takes the kernel a while.
    // A second name keeps the old file alive through the rename; it goes on a background thread.
    QByteArray oldName;
    const bool replacesLarge = targetExists && S_ISREG(old.st_mode) && old.st_size >= kLargeFile;
    if (error == 0 && replacesLarge &&
        createTemp(target, folder, oldName, "~replicanto-old-", false) != 0)
        oldName.clear();
    if (error == 0 &&
        ::renameat(target.folder, temp.constData(), target.folder, target.name.constData()) != 0)
        error = errno;
    if (!oldName.isEmpty()) {
        if (error == 0)
            unlinkLater(target.folder, oldName);
        else
            ::unlinkat(target.folder, oldName.constData(), 0);
    }
    if (error != 0) {
        ::unlinkat(target.folder, temp.constData(), 0);
        return failed(reasonFor(error));
    }
    return CopyOutcome{true, {}};
}

void prepareProcessForCopying() {
    ::signal(SIGXFSZ, SIG_IGN);
}

} // namespace core
