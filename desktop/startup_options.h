#pragma once

#include <QObject>

class QCheckBox;
class QGroupBox;
class QWidget;

namespace desktop {

// The "Startup Options" frame: start with the desktop session, start in the tray.
class StartupOptions : public QObject {
    Q_OBJECT

public:
    explicit StartupOptions(QWidget* window);

    QGroupBox* Frame1 = nullptr;
    QCheckBox* Check2 = nullptr; // "Load this software on Windows startup"
    QCheckBox* Check9 = nullptr; // "Start in system tray"
};

} // namespace desktop
