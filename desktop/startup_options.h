#pragma once

#include "core/app_error.h"

#include <QObject>

#include <functional>

class QCheckBox;
class QGroupBox;
class QWidget;

namespace platform {
class Autostart;
class Prompts;
class Settings;
} // namespace platform

namespace desktop {

// The "Startup Options" frame: start with the desktop session, start in the tray. The box
// "Load this software at login", the registration and the stored value agree after
// every click: what could not be done on one side is undone on the other.
class StartupOptions : public QObject {
    Q_OBJECT

public:
    struct Wiring {
        platform::Settings& settings;
        platform::Autostart& autostart;
        platform::Prompts& prompts;
        QString programPath;
        std::function<bool()> formLoading;
        std::function<QString()> appTitle;
        core::ErrorSink reportError;
    };

    StartupOptions(QWidget* window, Wiring wiring);

    QGroupBox* frame = nullptr;
    QCheckBox* loadAtLoginCheck = nullptr; // "Load this software at login"
    QCheckBox* startInTrayCheck = nullptr; // "Start in system tray"

    void onLoadAtLoginClicked();
    void onStartInTrayClicked();

    // Start-up: both boxes from the store, without touching the registration; a fault is told
    // as `step` of the start-up.
    void restore(core::Trap& trap, int step);

private:
    // Registers or unregisters the program; on failure says why (the box's own message).
    bool setRegistered(bool on);
    Wiring w_;
};

} // namespace desktop
