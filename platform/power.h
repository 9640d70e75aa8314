#pragma once

#include <QObject>
#include <QString>

namespace platform {

// What the session's power management offers the program: holding off sleep while files are
// being copied, and word that the machine has woken up. Where there is no power manager to
// ask, nothing is held and no wake-up is told; the program works as before.
class Power : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Asks that the machine not go to sleep until releaseSleep(); `why` is what the desktop
    // shows. Answers whether the hold was granted. Asking again while held keeps one hold.
    virtual bool inhibitSleep(const QString& why) = 0;
    virtual void releaseSleep() = 0;
    virtual bool sleepInhibited() const = 0;

Q_SIGNALS:
    // The machine has woken from sleep.
    void resumed();
};

// No power manager: nothing held, no wake-up told.
class NoPower final : public Power {
    Q_OBJECT

public:
    using Power::Power;
    bool inhibitSleep(const QString&) override { return false; }
    void releaseSleep() override {}
    bool sleepInhibited() const override { return false; }
};

} // namespace platform
