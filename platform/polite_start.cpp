/*
 * Runs `start` on a temporary thread that lowers its own priority first. The join keeps `start`,
 * captured by reference, alive throughout.
 */
#include "platform/thread_priority.h"

#include <thread>

namespace platform {

void startPolitely(const std::function<void()>& start) {
    std::thread starter([&start] {
        lowerThisThreadPriority();
        start();
    });
    starter.join();
}

} // namespace platform
