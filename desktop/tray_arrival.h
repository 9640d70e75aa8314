#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

namespace platform {
class TrayBackend;
}

namespace desktop {

// Waits a while for a notification area: at the start of a session the panel that hosts the
// tray often comes up after the programs started with it.
class TrayArrival : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kPatience{30000};

    explicit TrayArrival(platform::TrayBackend& tray, QObject* parent = nullptr);

    // `arrived` as soon as there is a notification area (at once when there is one already), or
    // `gaveUp` once `patience` has passed without one. A later wait replaces this one.
    void wait(std::function<void()> arrived, std::function<void()> gaveUp,
              std::chrono::milliseconds patience = kPatience);
    bool isWaiting() const { return poll_.isActive(); }

private:
    void check();

    platform::TrayBackend& tray_;
    QTimer poll_; // an embedded tray's arrival is not announced: it is looked for
    QTimer limit_;
    std::function<void()> arrived_;
    std::function<void()> gaveUp_;
};

} // namespace desktop
