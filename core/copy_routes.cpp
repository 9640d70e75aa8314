/*
 * Holds process-wide copy settings in atomics: the allowed routes packed one bit each, all set by
 * default, and a flush failure value stored and read back as is.
 */
#include "core/copy_routes.h"

#include <atomic>

namespace core {

namespace {

// Read on every copy from any copying thread; written only when nothing copies.
std::atomic<unsigned> allowed{~0u};

// One bit per CopyRoutes field; setCopyRoutes and copyRoutes translate between the struct and this
// mask.
constexpr unsigned kReflink = 1;
constexpr unsigned kCopyFileRange = 2;
constexpr unsigned kSendfile = 4;
constexpr unsigned kUnnamedTemp = 8;
constexpr unsigned kLocks = 16;

// Zero until setFlushFailure stores something else.
std::atomic<int> failFlushes{0};

} // namespace

void setFlushFailure(int error) {
    failFlushes.store(error, std::memory_order_relaxed);
}

int flushFailureSet() {
    return failFlushes.load(std::memory_order_relaxed);
}

void setCopyRoutes(const CopyRoutes& r) {
    unsigned bits = 0;
    bits |= r.reflink ? kReflink : 0u;
    bits |= r.copyFileRange ? kCopyFileRange : 0u;
    bits |= r.sendfile ? kSendfile : 0u;
    bits |= r.unnamedTemp ? kUnnamedTemp : 0u;
    bits |= r.locks ? kLocks : 0u;
    // One store replaces the whole set, so a reader sees either the old routes or the new ones,
    // never a mix.
    allowed.store(bits, std::memory_order_relaxed);
}

CopyRoutes copyRoutes() {
    const unsigned bits = allowed.load(std::memory_order_relaxed);
    return CopyRoutes{(bits & kReflink) != 0, (bits & kCopyFileRange) != 0, (bits & kSendfile) != 0,
                      (bits & kUnnamedTemp) != 0, (bits & kLocks) != 0};
}

} // namespace core
