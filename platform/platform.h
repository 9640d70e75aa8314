#pragma once

#include <QString>

namespace platform {

class Autostart;
class Clock;
class Launcher;
class Notices;
class Power;
class Prompts;
class RandomDraw;
class TrayBackend;

// Everything the window reaches outside itself, built in main() from the real implementations
// and in tests from the fakes.
struct Platform {
    Prompts& prompts;
    Clock& clock;
    Launcher& launcher;
    RandomDraw& random;
    TrayBackend& tray;
    Autostart& autostart;
    // The folder the program runs from: optional files beside it (pointer, skin, samples).
    QString programFolder;
    // The running program itself, as the desktop session should start it.
    QString programPath;
    // Holding off sleep during a copy, and word of waking up.
    Power& power;
    // The desktop's notification service.
    Notices& notices;
};

} // namespace platform
