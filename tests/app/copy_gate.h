#pragma once

#include "app/copy_runs.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace testing {

// Holds every copy of the window's runs before its first chunk of data until the test opens the
// gate; once open, each chunk may be made to take a while. Declare it after the window, so that
// it opens before the window waits for its walk. What the copies look at is shared with them: a
// writer still going after the gate is gone finds it open.
class CopyGate {
public:
    explicit CopyGate(app::CopyRuns& runs)
        : runs_(runs) {
        runs_.setBeforeChunk([state = state_] {
            ++state->reached;
            while (state->closed)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::this_thread::sleep_for(std::chrono::milliseconds(state->delayMs));
        });
    }
    ~CopyGate() {
        open();
        runs_.setBeforeChunk({});
    }
    CopyGate(const CopyGate&) = delete;
    CopyGate& operator=(const CopyGate&) = delete;

    void open(int delayMs = 0) {
        state_->delayMs = delayMs;
        state_->closed = false;
    }
    // Chunks that have come to the gate.
    int reached() const { return state_->reached; }

private:
    struct State {
        std::atomic<bool> closed{true};
        std::atomic<int> reached{0};
        std::atomic<int> delayMs{0};
    };
    app::CopyRuns& runs_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace testing
