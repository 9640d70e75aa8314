#include "platform/thread_priority.h"

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <windows.h>

namespace platform {

// Windows has no nice value and no inheritance of a thread's priority. Here a polite thread
// is one in background mode (THREAD_MODE_BACKGROUND_BEGIN: low priority for its processor time
// and its disk and memory use alike), told as nice 10 and the idle I/O class; where the system
// refuses background mode, the thread gets the lowest priority (nice 10) alone. Inheritance is
// made by hand: every thread that starts while a polite thread lives starts polite (the
// system tells each new thread's start to the program's own callback below), so the threads a
// polite copy starts are polite, and so is anything else started meanwhile.

namespace {

constexpr int kPoliteNice = 10;
constexpr int kIdleClass = 3;

// The polite threads by id, each with whether it is in background mode (or, where the system
// refuses that, at the lowest priority alone). Not thread_local: the callback also runs at a
// thread's end, when its thread-local storage may be gone already.
std::mutex politeLock;
std::map<DWORD, bool>& politeThreads() {
    static std::map<DWORD, bool> ids;
    return ids;
}

// Whether the calling thread is polite, and if so whether in background mode.
std::optional<bool> politeHere() {
    const std::lock_guard hold(politeLock);
    const auto found = politeThreads().find(::GetCurrentThreadId());
    return found == politeThreads().end() ? std::nullopt : std::optional(found->second);
}

bool enterBackground() {
    if (const std::optional<bool> polite = politeHere())
        return *polite;
    const HANDLE self = ::GetCurrentThread();
    const bool background = ::SetThreadPriority(self, THREAD_MODE_BACKGROUND_BEGIN) != 0;
    if (!background && !::SetThreadPriority(self, THREAD_PRIORITY_LOWEST))
        return false;
    const std::lock_guard hold(politeLock);
    politeThreads()[::GetCurrentThreadId()] = background;
    return background;
}

void NTAPI onThreadEvent(PVOID, DWORD reason, PVOID) {
    if (reason == DLL_THREAD_ATTACH) {
        bool anyPolite = false;
        {
            const std::lock_guard hold(politeLock);
            anyPolite = !politeThreads().empty();
        }
        if (anyPolite)
            enterBackground();
    } else if (reason == DLL_THREAD_DETACH) {
        const std::lock_guard hold(politeLock);
        politeThreads().erase(::GetCurrentThreadId());
    }
}

} // namespace

// Called by the system at each thread's start and end, in that thread (a TLS callback).
extern "C" __attribute__((section(".CRT$XLR"), used))
const PIMAGE_TLS_CALLBACK replicantoThreadCallback = onThreadEvent;

ThreadPriority currentThreadPriority() {
    ThreadPriority p;
    if (politeHere().value_or(false)) {
        p.nice = kPoliteNice;
        p.ioClass = kIdleClass;
        return p;
    }
    switch (::GetThreadPriority(::GetCurrentThread())) {
    case THREAD_PRIORITY_IDLE:
        p.nice = 19;
        break;
    case THREAD_PRIORITY_LOWEST:
        p.nice = kPoliteNice;
        break;
    case THREAD_PRIORITY_BELOW_NORMAL:
        p.nice = 5;
        break;
    case THREAD_PRIORITY_ABOVE_NORMAL:
        p.nice = -5;
        break;
    case THREAD_PRIORITY_HIGHEST:
        p.nice = -10;
        break;
    case THREAD_PRIORITY_TIME_CRITICAL:
        p.nice = -20;
        break;
    default:
        break;
    }
    return p;
}

bool lowerThisThreadPriority() {
    return enterBackground();
}

} // namespace platform
