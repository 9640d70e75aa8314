#include "desktop/startup_options.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QVBoxLayout>

namespace desktop {

StartupOptions::StartupOptions(QWidget* window)
    : QObject(window) {
    Frame1 = new QGroupBox(QStringLiteral("Startup Options"), window);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Check2 = new QCheckBox(QStringLiteral("Load this software on Windows startup"), Frame1);
    Check2->setObjectName(QStringLiteral("Check2"));
    Check9 = new QCheckBox(QStringLiteral("Start in system tray"), Frame1);
    Check9->setObjectName(QStringLiteral("Check9"));
    auto* layout = new QVBoxLayout(Frame1);
    layout->addWidget(Check2);
    layout->addWidget(Check9);
}

} // namespace desktop
