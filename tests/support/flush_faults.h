#pragma once

#include <atomic>

namespace testing {

// What the system's flushes do in a test program linked with
// -Wl,--wrap=fdatasync,--wrap=fsync,--wrap=syncfs (tests/core/CMakeLists.txt): each goes to
// the system unless a failure is set, and every call is counted either way.
struct FlushFaults {
    // An errno value every flush fails with from now on, as a failing disk's would; 0 flushes.
    static void failWith(int error);
    // Flushes asked for since the program started.
    static int calls();
};

// Sets a flush failure for its lifetime.
class FlushFailure {
public:
    explicit FlushFailure(int error) { FlushFaults::failWith(error); }
    ~FlushFailure() { FlushFaults::failWith(0); }
    FlushFailure(const FlushFailure&) = delete;
    FlushFailure& operator=(const FlushFailure&) = delete;
};

} // namespace testing
