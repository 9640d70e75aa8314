#include "platform/thread_priority.h"

#include <thread>

#ifdef __linux__
#include <cerrno>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

#ifdef __linux__
// From the kernel's ioprio interface; glibc has no wrapper.
constexpr int kWhoProcess = 1; // with id 0: the calling thread
constexpr int kClassShift = 13;
constexpr int kClassIdle = 3;
constexpr int kPoliteNice = 10;

pid_t thisThread() {
    return pid_t(::syscall(SYS_gettid));
}
#endif

} // namespace

ThreadPriority currentThreadPriority() {
    ThreadPriority p;
#ifdef __linux__
    errno = 0;
    // On Linux the "process" of setpriority/getpriority is one thread, named by its id.
    const int nice = ::getpriority(PRIO_PROCESS, id_t(thisThread()));
    if (errno == 0)
        p.nice = nice;
    const long io = ::syscall(SYS_ioprio_get, kWhoProcess, 0);
    if (io >= 0)
        p.ioClass = int(io >> kClassShift);
#endif
    return p;
}

bool lowerThisThreadPriority() {
#ifdef __linux__
    const bool niced = ::setpriority(PRIO_PROCESS, id_t(thisThread()), kPoliteNice) == 0;
    const bool idle = ::syscall(SYS_ioprio_set, kWhoProcess, 0, kClassIdle << kClassShift) == 0;
    return niced && idle;
#else
    return false;
#endif
}

} // namespace platform
