#include "platform/clock.h"

#include <chrono>
#include <ctime>

namespace platform {

QDateTime SystemClock::now() const {
    return QDateTime::currentDateTime();
}

std::int64_t SystemClock::elapsedMs() const {
#ifdef CLOCK_BOOTTIME
    // The steady clock (and QElapsedTimer) stands still while the machine sleeps; this one
    // counts the sleep too, so a sleep moves both clocks alike and only a setting moves one.
    timespec ts{};
    if (clock_gettime(CLOCK_BOOTTIME, &ts) == 0)
        return std::int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
#endif
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace platform
