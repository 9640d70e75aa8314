#pragma once

#include <functional>

class QObject;

namespace platform {

// Runs `onRequest` from `context`'s event loop whenever the program is asked from outside to
// end: a logout, a shutdown or Ctrl+C (SIGTERM, SIGHUP, SIGINT on Linux; the session's end and
// the console's control events on Windows). Such a request no longer ends the program on its
// own: `onRequest` is to end it the normal way. For the life of `context`.
void onTerminationRequest(QObject* context, std::function<void()> onRequest);

} // namespace platform
