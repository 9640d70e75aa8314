#pragma once

#include "core/app_error.h"

#include <QObject>
#include <QString>

class QCheckBox;
class QWidget;

namespace platform {
class Settings;
}

namespace schedule {

// A check box that keeps its state in the store ("On"/"Off", off by default): stored the moment
// it changes, as Form1's "<object name>_Click", and restored at start-up.
class StoredCheckBox : public QObject {
    Q_OBJECT

public:
    struct Look {
        QString caption;
        QString objectName;
        QString toolTip;
    };

    StoredCheckBox(QWidget* parent, const Look& look, QString key, platform::Settings& settings,
                   core::ErrorSink reportError);

    QCheckBox* box() const { return box_; }
    bool isOn() const;
    // Start-up: the stored choice, without storing it again; a fault is told as `line`.
    void restore(core::Trap& trap, int line);

private:
    void store(bool on);

    QCheckBox* box_;
    QString key_;
    platform::Settings& settings_;
    core::ErrorSink reportError_;
};

} // namespace schedule
