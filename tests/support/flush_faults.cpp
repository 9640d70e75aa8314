#include "tests/support/flush_faults.h"

#include <cerrno>
#include <unistd.h>

namespace {

std::atomic<int> failure{0};
std::atomic<int> flushes{0};

} // namespace

// The linker's names for the system's calls and for ours in their place.
// NOLINTBEGIN(bugprone-reserved-identifier)
extern "C" {

int __real_fdatasync(int fd);
int __real_fsync(int fd);
int __real_syncfs(int fd);

} // extern "C"

namespace {

// A set failure is what the flush answers; otherwise the system's own.
int flush(int (*real)(int), int fd) {
    flushes.fetch_add(1);
    if (const int error = failure.load()) {
        errno = error;
        return -1;
    }
    return real(fd);
}

} // namespace

extern "C" {

int __wrap_fdatasync(int fd) {
    return flush(__real_fdatasync, fd);
}
int __wrap_fsync(int fd) {
    return flush(__real_fsync, fd);
}
int __wrap_syncfs(int fd) {
    return flush(__real_syncfs, fd);
}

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
