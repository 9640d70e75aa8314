#include "platform/logind_power.h"

#include "platform/windows/native_messages.h"

#include <QTimer>

#include <windows.h>

namespace platform {

// Windows' own power management: sleep held off by the thread's execution state, and the
// wake-up told by WM_POWERBROADCAST. It is always there.
struct LogindPower::State {
    bool held = false;
    bool resumeDue = false; // each window hears of a wake-up: it is told once
};

LogindPower::LogindPower(QObject* parent)
    : Power(parent)
    , s_(std::make_unique<State>()) {
    windows::watchWindowMessages(this, [this](const void* message) {
        const MSG* msg = static_cast<const MSG*>(message);
        // PBT_APMRESUMEAUTOMATIC comes on every wake-up, whether or not someone is at the
        // machine; PBT_APMRESUMESUSPEND follows it only when someone is.
        if (msg->message != WM_POWERBROADCAST || msg->wParam != PBT_APMRESUMEAUTOMATIC ||
            s_->resumeDue)
            return;
        s_->resumeDue = true;
        QTimer::singleShot(0, this, [this] { prepareForSleep(false); });
    });
}

LogindPower::~LogindPower() {
    releaseSleep();
}

bool LogindPower::available() const {
    return true;
}

bool LogindPower::inhibitSleep(const QString&) {
    if (s_->held)
        return true;
    // Held by this thread until it says otherwise; the window's thread is the one that asks.
    s_->held = ::SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED) != 0;
    return s_->held;
}

void LogindPower::releaseSleep() {
    if (!s_->held)
        return;
    ::SetThreadExecutionState(ES_CONTINUOUS);
    s_->held = false;
}

bool LogindPower::sleepInhibited() const {
    return s_->held;
}

void LogindPower::prepareForSleep(bool start) {
    s_->resumeDue = false;
    if (!start)
        Q_EMIT resumed();
}

} // namespace platform
