/*
 * Connects the platform's termination request to closing the given window.
 */
#include "app/termination.h"

#include "platform/termination.h"

#include <QWidget>

namespace app {

void closeOnTerminationSignals(QWidget* window) {
    platform::onTerminationRequest(window, [window] { window->close(); });
}

} // namespace app
