#pragma once

#include <atomic>

namespace testing {

// What the flushes do in a test program that counts them (replicanto_count_flushes in
// tests/CMakeLists.txt: on Linux -Wl,--wrap=fdatasync,--wrap=fsync,--wrap=syncfs, on Windows
// the same for the file calls' syncData, syncAll and syncDisk): each goes on to the real flush
// unless a failure is set, and every call is counted either way.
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
