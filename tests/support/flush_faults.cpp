#include "tests/support/flush_faults.h"

#include <cerrno>

namespace {

std::atomic<int> failure{0};
std::atomic<int> flushes{0};

} // namespace

// The linker's names for the calls that flush and for ours in their place. On Linux they are the
// system's calls; on Windows, where FlushFileBuffers is reached through a handle the C runtime
// keeps, they are the file calls' own flushes (platform/file_calls.h), by their C++ names.
// NOLINTBEGIN(bugprone-reserved-identifier)
#ifdef _WIN32
#define FLUSH_NAMES(X)                                                                             \
    X(_ZN8platform5files8syncDataEi)                                                               \
    X(_ZN8platform5files7syncAllEi)                                                                \
    X(_ZN8platform5files8syncDiskEi)
#else
#define FLUSH_NAMES(X) X(fdatasync) X(fsync) X(syncfs)
#endif

#define REAL_NAME(name) __real_##name
#define DECLARE_REAL(name) int REAL_NAME(name)(int fd);

extern "C" {
FLUSH_NAMES(DECLARE_REAL)
} // extern "C"

namespace {

// A set failure is what the flush answers; otherwise the real one's.
int flush(int (*real)(int), int fd) {
    flushes.fetch_add(1);
    if (const int error = failure.load()) {
        errno = error;
        return -1;
    }
    return real(fd);
}

} // namespace

#define DEFINE_WRAP(name)                                                                          \
    int __wrap_##name(int fd) {                                                                    \
        return flush(REAL_NAME(name), fd);                                                         \
    }

extern "C" {
FLUSH_NAMES(DEFINE_WRAP)
} // extern "C"
// NOLINTEND(bugprone-reserved-identifier)

namespace testing {

void FlushFaults::failWith(int error) {
    failure.store(error);
}

int FlushFaults::calls() {
    return flushes.load();
}

} // namespace testing
