#pragma once

#include <QDateTime>

#include <cstdint>

namespace platform {

// The local date and time. Everything that stamps or schedules reads time through this, so tests
// can drive it without waiting.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    // Milliseconds on a clock that nobody sets: it only counts on, also while the machine
    // sleeps. Where now() moves further than this, the wall clock was set.
    virtual std::int64_t elapsedMs() const = 0;
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override;
    std::int64_t elapsedMs() const override;
};

} // namespace platform
