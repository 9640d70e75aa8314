#pragma once

#include "platform/clock.h"

namespace platform {

// A clock that only moves when told to.
class FakeClock final : public Clock {
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2021, 9, 1), QTime(10, 15, 0)))
        : now_(std::move(start)) {}

    QDateTime now() const override { return now_; }
    std::int64_t elapsedMs() const override { return elapsedMs_; }
    // The wall clock is set: it alone moves.
    void set(const QDateTime& t) { now_ = t; }
    // Time passes, or the machine sleeps: both clocks move.
    void advance(double seconds) {
        const qint64 ms = qRound64(seconds * 1000.0);
        now_ = now_.addMSecs(ms);
        elapsedMs_ += ms;
    }

private:
    QDateTime now_;
    std::int64_t elapsedMs_ = 0;
};

} // namespace platform
