#pragma once

#include "core/app_error.h"

#include <QObject>

class QCheckBox;
class QWidget;

namespace platform {
class Settings;
}

namespace app {

// The "Copy only changed files" box: stored under "Only Changed" ("On"/"Off", off by default)
// the moment it changes, restored at start-up. With it on, a copy run leaves alone every target
// that already matches its source.
class OnlyChangedChoice : public QObject {
    Q_OBJECT

public:
    OnlyChangedChoice(QWidget* parent, platform::Settings& settings, core::ErrorSink reportError);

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

} // namespace app
