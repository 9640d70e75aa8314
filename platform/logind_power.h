#pragma once

#include "platform/power.h"

#include <memory>

namespace platform {

// The power management of systemd-logind, over the system bus: a "sleep" block inhibitor held
// while files are copied, and its PrepareForSleep(false) as the wake-up. Without a system bus
// or without logind on it, it holds nothing and tells nothing, and says so by available().
// On Windows the same class speaks to Windows' own power management (windows/logind_power.cpp):
// the thread's execution state holds off sleep, and WM_POWERBROADCAST tells of the wake-up.
class LogindPower final : public Power {
    Q_OBJECT

public:
    explicit LogindPower(QObject* parent = nullptr);
    ~LogindPower() override;

    bool available() const;
    bool inhibitSleep(const QString& why) override;
    void releaseSleep() override;
    bool sleepInhibited() const override;

private Q_SLOTS:
    void prepareForSleep(bool start);

private:
    struct State;
    std::unique_ptr<State> s_;
};

} // namespace platform
