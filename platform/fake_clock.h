#pragma once

#include "platform/clock.h"

namespace platform {

// A clock that only moves when told to.
class FakeClock final : public Clock {
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2021, 9, 1), QTime(10, 15, 0)))
        : now_(std::move(start)) {}

    QDateTime now() const override { return now_; }
    void set(const QDateTime& t) { now_ = t; }
    void advance(double seconds) { now_ = now_.addMSecs(qRound64(seconds * 1000.0)); }

private:
    QDateTime now_;
};

} // namespace platform
