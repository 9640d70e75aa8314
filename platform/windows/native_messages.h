#pragma once

#include <QObject>

#include <functional>

namespace platform::windows {

// Calls `onMessage` with each window message (an MSG*) the program's windows get, for the life
// of `context`, until the application ends. Messages the system broadcasts to every top-level
// window (the power's and the session's) reach each of the program's windows: the callback
// sees one such message once per window.
void watchWindowMessages(QObject* context, std::function<void(const void* message)> onMessage);

} // namespace platform::windows
