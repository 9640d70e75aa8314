#pragma once

#include <QString>

namespace platform {

class Clock;
class Launcher;
class Prompts;
class RandomDraw;

// Everything the window reaches outside itself, built in main() from the real implementations
// and in tests from the fakes.
struct Platform {
    Prompts& prompts;
    Clock& clock;
    Launcher& launcher;
    RandomDraw& random;
    // The folder the program runs from: optional files beside it (pointer, skin, samples).
    QString programFolder;
};

} // namespace platform
