#pragma once

#include "core/atomic_copy.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace testing {

// Holds every copy before its first chunk of data until the test opens the gate; once open,
// each chunk may be made to take a while. Declare it after the window, so that it opens before
// the window waits for its walk.
class CopyGate {
public:
    CopyGate() {
        closed_ = true;
        reached_ = 0;
        delayMs_ = 0;
        core::setChunkHook(&hook);
    }
    ~CopyGate() {
        open();
        core::setChunkHook(nullptr);
    }
    void open(int delayMs = 0) {
        delayMs_ = delayMs;
        closed_ = false;
    }
    // Chunks that have come to the gate.
    int reached() const { return reached_; }

private:
    static void hook() {
        ++reached_;
        while (closed_)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs_));
    }
    static inline std::atomic<bool> closed_{false};
    static inline std::atomic<int> reached_{0};
    static inline std::atomic<int> delayMs_{0};
};

} // namespace testing
