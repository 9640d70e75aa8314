#pragma once

#include "platform/power.h"

#include <QStringList>

namespace platform {

// Records the holds asked for; tests emit resumed() themselves.
class FakePower final : public Power {
    Q_OBJECT

public:
    using Power::Power;

    bool grant = true;
    QStringList asked; // the reason of every hold asked for
    int releases = 0;

    bool inhibitSleep(const QString& why) override {
        asked << why;
        held_ = grant;
        return held_;
    }
    void releaseSleep() override {
        if (held_)
            ++releases;
        held_ = false;
    }
    bool sleepInhibited() const override { return held_; }

private:
    bool held_ = false;
};

} // namespace platform
