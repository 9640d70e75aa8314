#pragma once

#include <functional>

namespace platform {

// How the scheduler treats one thread: its nice value and its I/O class (1 real time, 2 best
// effort, 3 idle; 0 when the kernel has none set, which acts as best effort).
struct ThreadPriority {
    int nice = 0;
    int ioClass = 0;
};

// The calling thread's priority.
ThreadPriority currentThreadPriority();

// Makes the calling thread polite: nice 10 and the idle I/O class, so that its reading and
// writing wait for whatever else the machine does. Threads it starts afterwards inherit both.
// Answers whether both took effect; where the system offers neither, nothing changes.
bool lowerThisThreadPriority();

// Runs `start` on a short-lived polite thread and waits for it: the threads that `start`
// starts inherit the lowered priority, while the caller keeps its own (a thread may lower its
// priority but not raise it again without privileges).
void startPolitely(const std::function<void()>& start);

} // namespace platform
