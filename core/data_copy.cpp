#include "core/data_copy.h"

#include "core/copy_routes.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <linux/fs.h>
#include <mutex>
#include <set>
#include <sys/ioctl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core {

namespace {

constexpr size_t kChunk = 16u << 20; // between two looks at the cancel flag
constexpr size_t kBuffer = 256u << 10;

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

// After every chunk: how far into the file the copy has come.
void moved(const CopyControl& ctl, off_t upTo, off_t size) {
    if (ctl.progressed)
        ctl.progressed(qint64(upTo), qint64(size));
}

// Copies `length` bytes at `from` in the source to the same place in the target, in the kernel
// where it can. Returns 0 or an errno value.
int copyRange(int in, int out, off_t from, off_t length, off_t size, const CopyControl& ctl,
              bool kernelCopy) {
    off_t inAt = from;
    off_t outAt = from;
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
int copySparse(int in, int out, off_t size, const CopyControl& ctl, bool kernelCopy) {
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
        if (const int error = copyRange(in, out, data, hole - data, size, ctl, kernelCopy))
            return error;
        at = hole;
    }
    return ::ftruncate(out, size) == 0 ? 0 : errno;
}

bool isSparse(const struct stat& st) {
    return S_ISREG(st.st_mode) && st.st_size > 0 && off_t(st.st_blocks) * 512 < st.st_size;
}

} // namespace

bool goOn(const CopyControl& ctl) {
    if (auto hook = chunkHook.load(std::memory_order_relaxed))
        hook();
    return !cancelled(ctl.cancel);
}

int copyData(int in, int out, const struct stat& src, const CopyControl& ctl) {
    if (!goOn(ctl))
        return ECANCELED;
    const CopyRoutes routes = copyRoutes();
    if (routes.reflink && !reflinkRefusals().contains(src.st_dev)) {
        if (::ioctl(out, FICLONE, in) == 0) {
            moved(ctl, src.st_size, src.st_size);
            return 0;
        }
        if (errno == EOPNOTSUPP || errno == ENOTTY || errno == EINVAL)
            reflinkRefusals().add(src.st_dev);
    }
    if (isSparse(src)) {
        const int error = copySparse(in, out, src.st_size, ctl, routes.copyFileRange);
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
    bool kernelCopy = routes.copyFileRange;
    bool useSendfile = routes.sendfile;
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

void setChunkHook(void (*hook)()) {
    chunkHook.store(hook);
}

} // namespace core
