/*
 * Waits for a notification area in two ways, a 250 ms poll and the backend's availability signal,
 * both ending in check(). A single-shot limit timer ends the wait and calls gaveUp. Each callback
 * is taken out with std::exchange before it runs, so it runs at most once per wait.
 */
#include "desktop/tray_arrival.h"

#include "platform/tray_backend.h"

namespace desktop {

TrayArrival::TrayArrival(platform::TrayBackend& tray, QObject* parent)
    : QObject(parent)
    , tray_(tray) {
    poll_.setInterval(250);
    limit_.setSingleShot(true);
    connect(&poll_, &QTimer::timeout, this, &TrayArrival::check);
    connect(&tray_, &platform::TrayBackend::availabilityChanged, this, &TrayArrival::check);
    connect(&limit_, &QTimer::timeout, this, [this] {
        poll_.stop();
        arrived_ = nullptr;
        if (auto gaveUp = std::exchange(gaveUp_, nullptr))
            gaveUp();
    });
}

void TrayArrival::wait(std::function<void()> arrived, std::function<void()> gaveUp,
                       std::chrono::milliseconds patience) {
    arrived_ = std::move(arrived);
    gaveUp_ = std::move(gaveUp);
    poll_.start();
    limit_.start(patience);
    check();
}

void TrayArrival::check() {
    // With the poll stopped no wait is on, so a late availability signal does nothing.
    if (!poll_.isActive() || !tray_.isAvailable())
        return;
    poll_.stop();
    limit_.stop();
    gaveUp_ = nullptr;
    if (auto arrived = std::exchange(arrived_, nullptr))
        arrived();
}

} // namespace desktop
