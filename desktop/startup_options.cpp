#include "desktop/startup_options.h"

#include "platform/autostart.h"
#include "platform/prompts.h"
#include "platform/settings.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QVBoxLayout>

namespace desktop {

namespace {

const QString kWindowsStartup = QStringLiteral("Windows Startup");
const QString kMinimized = QStringLiteral("Minimized");

QString onOff(bool on) {
    return on ? QStringLiteral("On") : QStringLiteral("Off");
}

} // namespace

StartupOptions::StartupOptions(QWidget* window, Wiring wiring)
    : QObject(window)
    , w_(std::move(wiring)) {
    Frame1 = new QGroupBox(QStringLiteral("Startup Options"), window);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Check2 = new QCheckBox(QStringLiteral("Load this software on Windows startup"), Frame1);
    Check2->setObjectName(QStringLiteral("Check2"));
    Check9 = new QCheckBox(QStringLiteral("Start in system tray"), Frame1);
    Check9->setObjectName(QStringLiteral("Check9"));
    auto* layout = new QVBoxLayout(Frame1);
    layout->addWidget(Check2);
    layout->addWidget(Check9);
    connect(Check2, &QCheckBox::clicked, this, &StartupOptions::Check2_Click);
    connect(Check9, &QCheckBox::clicked, this, &StartupOptions::Check9_Click);
}

void StartupOptions::Check9_Click() {
    w_.settings.WriteSetting(kMinimized, onOff(Check9->isChecked()));
}

void StartupOptions::Check2_Click() {
    // Restoring the box at start-up must not touch the registration.
    if (w_.formLoading && w_.formLoading())
        return;
    const bool on = Check2->isChecked();
    QString error;
    const bool done = on ? w_.autostart.enable(w_.programPath, &error)
                         : w_.autostart.disable(w_.programPath, &error);
    if (!done) {
        // A box that says what is not so would be worse than no box: put it back, store nothing.
        Check2->setChecked(!on);
        w_.prompts.message(
            (on ? QStringLiteral("Replicanto could not be set to start with the desktop "
                                 "session:\n%1")
                : QStringLiteral("Replicanto could not be kept from starting with the desktop "
                                 "session:\n%1"))
                .arg(error),
            w_.appTitle());
        return;
    }
    if (on) {
        Check9->show();
    } else {
        Check9->setChecked(false);
        Check9_Click();
        Check9->hide();
    }
    w_.settings.WriteSetting(kWindowsStartup, onOff(on));
}

void StartupOptions::restore(core::Trap& trap) {
    trap.run(13, [&] {
        Check2->setChecked(w_.settings.ReadSetting(kWindowsStartup, QStringLiteral("Off")) ==
                           QLatin1String("On"));
    });
    trap.run(13, [&] {
        Check9->setChecked(w_.settings.ReadSetting(kMinimized, QStringLiteral("Off")) ==
                           QLatin1String("On"));
        Check9_Click(); // ticking it stores the value back, as a click would
    });
}

} // namespace desktop
