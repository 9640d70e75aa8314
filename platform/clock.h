#pragma once

#include <QDateTime>

namespace platform {

// The local date and time. Everything that stamps or schedules reads time through this, so tests
// can drive it without waiting.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override;
};

} // namespace platform
