#pragma once

#include "core/app_error.h"

#include <QObject>
#include <QString>

#include <functional>

class QCheckBox;
class QWidget;

namespace platform {
class Settings;
}
namespace store {
struct Setting;
}

namespace schedule {

// A check box that keeps its state, stored the moment it changes (a failure told as Form1's
// "<object name>_Click") and restored at start-up.
class StoredCheckBox : public QObject {
    Q_OBJECT

public:
    struct Look {
        QString caption;
        QString objectName;
        QString toolTip;
    };

    // Kept under an On/Off setting of the store, off by default.
    StoredCheckBox(QWidget* parent, const Look& look, const store::Setting& setting,
                   platform::Settings& settings, core::ErrorSink reportError);

    QCheckBox* box() const { return box_; }
    bool isOn() const;
    // Start-up: the stored choice, without storing it again; a fault is told as `line`.
    void restore(core::Trap& trap, int line);

protected:
    // Where the state is kept: `restore` reads it at start-up, `store` keeps a change and
    // throws core::AppException when it cannot.
    struct Keeping {
        std::function<bool()> restore;
        std::function<void(bool on)> store;
    };
    StoredCheckBox(QWidget* parent, const Look& look, Keeping keeping, core::ErrorSink reportError);
    // Shows a state kept elsewhere, without storing it again.
    void show(bool on);

private:
    void store(bool on);

    QCheckBox* box_;
    Keeping keeping_;
    core::ErrorSink reportError_;
};

} // namespace schedule
