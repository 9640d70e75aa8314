#include "core/atomic_copy.h"

#include "core/file_system.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core {

namespace {

constexpr size_t kChunk = 16u << 20; // between two looks at the cancel flag
constexpr size_t kBuffer = 256u << 10;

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

bool cancelled(const std::atomic<bool>* cancel) {
    return cancel && cancel->load(std::memory_order_relaxed);
}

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

// Moves the data in the kernel where possible. Returns 0 or an errno value.
int copyData(int in, int out, const std::atomic<bool>* cancel) {
    if (::ioctl(out, FICLONE, in) == 0)
        return 0;

    bool kernelCopy = true;
    bool useSendfile = true;
    for (;;) {
        if (cancelled(cancel))
            return ECANCELED;
        if (kernelCopy) {
            const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, kChunk, 0);
            if (n > 0)
                continue;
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
            if (n > 0)
                continue;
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
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer + done, size_t(n - done));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            done += w;
        }
    }
}

// The folder part of a path; empty for a bare name, which names no folder we may write to.
QByteArray folderOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return {};
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

CopyOutcome failed(QString why) {
    return CopyOutcome{false, std::move(why)};
}

} // namespace

CopyOutcome copyFileReplacing(const QByteArray& source, const QByteArray& target,
                              const std::atomic<bool>* cancel) {
    if (source.isEmpty() || target.isEmpty())
        return failed(reason::kEmptyPath);

    // O_NONBLOCK: a pipe swapped in after the caller's checks must not hang the copy.
    Fd in(::open(source.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (in.get() < 0)
        return failed(errno == ENOENT ? reason::kSourceMissing : reasonFor(errno));
    struct stat src {};
    if (::fstat(in.get(), &src) != 0)
        return failed(reasonFor(errno));
    if (!S_ISREG(src.st_mode))
        return failed(reason::kSourceNotFile);
    ::fcntl(in.get(), F_SETFL, ::fcntl(in.get(), F_GETFL) & ~O_NONBLOCK);

    const QByteArray folder = folderOf(target);
    struct stat dir {};
    if (folder.isEmpty())
        return failed(reason::kDestinationMissing);
    if (::stat(folder.constData(), &dir) != 0)
        return failed(errno == ENOENT ? reason::kDestinationMissing : reasonFor(errno));
    if (!S_ISDIR(dir.st_mode))
        return failed(reason::kDestinationNotFolder);

    struct stat old {};
    if (::lstat(target.constData(), &old) == 0) {
        if (old.st_dev == src.st_dev && old.st_ino == src.st_ino)
            return failed(reason::kSameFile);
        if (S_ISDIR(old.st_mode))
            return failed(reason::kTargetIsFolder);
        // Mode bits, not access(2): root may write anything, yet a read-only target is the
        // user's wish to keep it.
        if (S_ISREG(old.st_mode) && !(old.st_mode & S_IWUSR))
            return failed(reason::kTargetReadOnly);
    } else if (errno != ENOENT) {
        return failed(reasonFor(errno));
    }

    QByteArray temp = folder + (folder.endsWith('/') ? "" : "/") + "~replicanto-XXXXXX";
    Fd out(::mkostemp(temp.data(), O_CLOEXEC));
    if (out.get() < 0)
        return failed(reasonFor(errno));

    int error = copyData(in.get(), out.get(), cancel);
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
    if (error == 0 && ::rename(temp.constData(), target.constData()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temp.constData());
        return failed(reasonFor(error));
    }
    return CopyOutcome{true, {}};
}

void prepareProcessForCopying() {
    ::signal(SIGXFSZ, SIG_IGN);
}

} // namespace core
