#include "platform/interrupts.h"

#include <windows.h>

namespace platform {

namespace {

std::atomic<bool> requested{false};
std::atomic<DWORD> requestEvent{DWORD(-1)};

// How long a console that is closing, or a session that is ending, is held off while the work
// stops: Windows ends the program itself after about five seconds.
constexpr DWORD kHoldOffMs = 4500;

// Runs on a thread of its own that the system starts for each event.
BOOL WINAPI onControl(DWORD event) {
    requestEvent.store(event);
    requested.store(true);
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        ::Sleep(kHoldOffMs); // the program ends when the work is done, or the system ends it
    return TRUE;
}

} // namespace

void catchInterrupts() {
    ::SetConsoleCtrlHandler(onControl, TRUE);
}

const std::atomic<bool>& interruptRequested() {
    return requested;
}

QString interruptName() {
    switch (requestEvent.load()) {
    case CTRL_C_EVENT:
        return QStringLiteral("Ctrl+C");
    case CTRL_BREAK_EVENT:
        return QStringLiteral("Ctrl+Break");
    case CTRL_CLOSE_EVENT:
        return QStringLiteral("the console being closed");
    case CTRL_LOGOFF_EVENT:
        return QStringLiteral("the user signing out");
    case CTRL_SHUTDOWN_EVENT:
        return QStringLiteral("a shutdown");
    default:
        return {};
    }
}

int interruptExitCode() {
    // What cmd.exe and PowerShell see of a program Ctrl+C ended: STATUS_CONTROL_C_EXIT.
    return requestEvent.load() == DWORD(-1) ? 0 : int(0xC000013A);
}

} // namespace platform
