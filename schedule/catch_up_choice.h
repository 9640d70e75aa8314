#pragma once

#include "core/app_error.h"

#include <QObject>

class QCheckBox;
class QGroupBox;

namespace platform {
class Settings;
}

namespace schedule {

// "Catch up missed copies", under the schedule: stored under "Catch Up" ("On"/"Off", off by
// default) the moment it changes, restored at start-up. With it on, a Weekly or Daily copy that
// could not run at its time (the machine asleep, the program not running) is made once soon
// after the program notices.
class CatchUpChoice : public QObject {
    Q_OBJECT

public:
    // Puts the box at the foot of the schedule frame.
    CatchUpChoice(QGroupBox* scheduleFrame, platform::Settings& settings,
                  core::ErrorSink reportError);

    QCheckBox* box() const { return box_; }
    bool isOn() const;
    // Start-up: the stored choice, without storing it again.
    void restore(core::Trap& trap);

private:
    void store(bool on);

    QCheckBox* box_;
    platform::Settings& settings_;
    core::ErrorSink reportError_;
};

} // namespace schedule
