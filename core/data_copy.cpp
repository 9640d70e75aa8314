#include "core/data_copy.h"

#include "core/copy_routes.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <optional>
#include <set>

namespace core {

namespace {

namespace files = platform::files;
using Offset = std::int64_t;

constexpr size_t kChunk = 16u << 20; // between two looks at the cancel flag, at most
// On a slow destination (a share, a stick past its cache) chunks shrink to about this long, so a
// stop is seen within a second there too; not below kSmallestChunk.
constexpr std::chrono::milliseconds kChunkTime{500};
constexpr size_t kSmallestChunk = 256u << 10;
constexpr size_t kFirstChunk = 1u << 20;

// The next chunk's size after one of `chunk` bytes took `took`.
size_t nextChunk(size_t chunk, std::chrono::steady_clock::duration took) {
    if (took > kChunkTime) {
        const double share =
            double(kChunkTime.count()) /
            double(std::chrono::duration_cast<std::chrono::milliseconds>(took).count());
        return std::max(kSmallestChunk, size_t(double(chunk) * share) & ~size_t(0xffff));
    }
    if (took < kChunkTime / 4)
        return std::min(kChunk, chunk * 2);
    return chunk;
}
constexpr size_t kBuffer = 256u << 10;

// Devices whose file system has said it cannot share blocks between files; asking again for
// every small file would cost a system call each.
class ReflinkRefusals {
public:
    bool contains(std::uint64_t device) {
        std::lock_guard lock(mutex_);
        return devices_.count(device) != 0;
    }
    void add(std::uint64_t device) {
        std::lock_guard lock(mutex_);
        devices_.insert(device);
    }

private:
    std::mutex mutex_;
    std::set<std::uint64_t> devices_;
};

ReflinkRefusals& reflinkRefusals() {
    static ReflinkRefusals refusals;
    return refusals;
}

// After every chunk: how far into the file the copy has come.
void moved(const CopyControl& ctl, Offset upTo, Offset size) {
    if (ctl.progressed)
        ctl.progressed(qint64(upTo), qint64(size));
}

// The ways bytes move from the source to the target, fastest first.
enum class Route { Kernel, Sendfile, Buffer };

Route firstRoute(bool kernel, bool sendfile) {
    return kernel ? Route::Kernel : sendfile ? Route::Sendfile : Route::Buffer;
}

// Where `route` failed with `error` because it cannot serve these two files (across file
// systems, a call the kernel lacks), the next way takes over; a real failure has none.
std::optional<Route> nextRoute(Route route, int error, bool sendfile) {
    if (route == Route::Kernel &&
        (error == EXDEV || error == ENOSYS || error == EOPNOTSUPP || error == EINVAL))
        return firstRoute(false, sendfile);
    if (route == Route::Sendfile && (error == EINVAL || error == ENOSYS))
        return Route::Buffer;
    return std::nullopt;
}

// Moves up to `want` bytes at `inAt` in the source to `outAt` in the target by `route`, and
// steps both places. Returns the bytes moved, 0 at the source's end, or -1 with errno set.
Offset moveOnce(Route route, int in, int out, Offset& inAt, Offset& outAt, size_t want) {
    Offset n = -1;
    if (route == Route::Kernel)
        return files::copyRange(in, &inAt, out, &outAt, Offset(want));
    if (route == Route::Sendfile) {
        // sendfile writes where the target's own offset stands.
        if (files::seek(out, outAt) < 0)
            return -1;
        n = files::sendData(out, in, &inAt, Offset(want));
        outAt += std::max<Offset>(n, 0);
        return n;
    }
    static thread_local char buffer[kBuffer];
    n = files::readAt(in, buffer, Offset(std::min(want, sizeof buffer)), inAt);
    for (Offset written = 0; n > 0 && written < n;) {
        const Offset w = files::writeAt(out, buffer + written, n - written, outAt + written);
        if (w < 0 && errno != EINTR)
            return -1;
        written += std::max<Offset>(w, 0);
    }
    if (n > 0) {
        inAt += n;
        outAt += n;
    }
    return n;
}

CopyRoute routeOf(Route route) {
    switch (route) {
    case Route::Kernel:
        return CopyRoute::CopyFileRange;
    case Route::Sendfile:
        return CopyRoute::Sendfile;
    case Route::Buffer:
        break;
    }
    return CopyRoute::ReadWrite;
}

// Copies `length` bytes at `from` in the source to the same place in the target, or with a
// negative `length` everything from `from` to the source's end. Returns 0 or an errno value;
// *used is the way the last bytes went.
int copyRange(int in, int out, Offset from, Offset length, Offset size, const CopyControl& ctl,
              const CopyRoutes& routes, CopyRoute* used) {
    Route route = firstRoute(routes.copyFileRange, routes.sendfile);
    Offset inAt = from;
    Offset outAt = from;
    // The pace of the target is not known yet: the first chunk is small, and they grow while the
    // target keeps up.
    size_t chunk = kFirstChunk;
    while (length != 0) {
        // The start of the file was looked at by the caller, just before.
        if (inAt != 0 && !goOn(ctl))
            return ECANCELED;
        const size_t want = length < 0 ? chunk : size_t(std::min<Offset>(length, Offset(chunk)));
        const auto began = std::chrono::steady_clock::now();
        const Offset n = moveOnce(route, in, out, inAt, outAt, want);
        chunk = nextChunk(chunk, std::chrono::steady_clock::now() - began);
        if (n == 0)
            return 0; // the source shrank: the change check sees it
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const std::optional<Route> next = nextRoute(route, errno, routes.sendfile);
            if (!next)
                return errno;
            route = *next;
            continue;
        }
        *used = routeOf(route);
        if (length > 0)
            length -= n;
        moved(ctl, inAt, size);
    }
    return 0;
}

// A file whose blocks cover much less than its size has holes: copy only its data and leave
// the holes as holes, as cp does. Returns 0, an errno value, or -1 where the file system cannot
// say where the data lies.
int copySparse(int in, int out, Offset size, const CopyControl& ctl, CopyRoutes routes,
               CopyRoute* used) {
    routes.sendfile = false; // it would fill the holes between the pieces
    for (Offset at = 0; at < size;) {
        const Offset data = files::nextData(in, at);
        if (data < 0 && errno == ENXIO)
            break; // a hole to the end
        if (data < 0)
            return at == 0 ? -1 : errno;
        Offset hole = files::nextHole(in, data);
        if (hole < 0 || hole > size)
            hole = size;
        if (data >= size)
            break;
        if (const int error = copyRange(in, out, data, hole - data, size, ctl, routes, used))
            return error;
        at = hole;
    }
    return files::truncate(out, size) == 0 ? 0 : errno;
}

bool isSparse(const files::Status& st) {
    return st.isFile() && st.size > 0 && st.allocated < st.size;
}

int copyDataBy(int in, int out, const files::Status& src, const CopyControl& ctl, CopyRoute* used) {
    if (!goOn(ctl))
        return ECANCELED;
    const CopyRoutes& routes = ctl.routes;
    if (routes.reflink && !reflinkRefusals().contains(src.device)) {
        if (files::cloneData(in, out) == 0) {
            *used = CopyRoute::Reflink;
            moved(ctl, src.size, src.size);
            return 0;
        }
        if (errno == EOPNOTSUPP || errno == ENOTTY || errno == EINVAL)
            reflinkRefusals().add(src.device);
    }
    if (isSparse(src)) {
        const int error = copySparse(in, out, src.size, ctl, routes, used);
        if (error >= 0)
            return error;
        // No data map here: copy it whole.
        if (files::truncate(out, 0) != 0)
            return errno;
    }
    // Files that report no size (some kernel files) are read to their end.
    return copyRange(in, out, 0, src.size > 0 ? src.size : -1, src.size, ctl, routes, used);
}

} // namespace

bool goOn(const CopyControl& ctl) {
    if (ctl.beforeChunk)
        ctl.beforeChunk();
    return !cancelled(ctl.cancel);
}

int copyData(int in, int out, const platform::files::Status& src, const CopyControl& ctl,
             CopyRoute* used) {
    CopyRoute route = CopyRoute::None;
    const int error = copyDataBy(in, out, src, ctl, &route);
    if (used)
        *used = route;
    return error;
}

} // namespace core
