#pragma once

class QWidget;

namespace app {

// A logout, shutdown or Ctrl+C (platform::onTerminationRequest) closes the window the normal way,
// so the lists are saved and a running copy stops cleanly.
void closeOnTerminationSignals(QWidget* window);

} // namespace app
