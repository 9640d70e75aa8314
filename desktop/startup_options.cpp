#include "desktop/startup_options.h"

#include "desktop/report_steps.h"
#include "platform/autostart.h"
#include "platform/prompts.h"
#include "platform/settings.h"
#include "store/keys.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QSizePolicy>
#include <QVBoxLayout>

namespace desktop {

StartupOptions::StartupOptions(QWidget* window, Wiring wiring)
    : QObject(window)
    , w_(std::move(wiring)) {
    frame = new QGroupBox(QStringLiteral("Startup Options"), window);
    frame->setObjectName(QStringLiteral("Frame1"));
    loadAtLoginCheck = new QCheckBox(QStringLiteral("Load this software at login"), frame);
    loadAtLoginCheck->setObjectName(QStringLiteral("Check2"));
    startInTrayCheck = new QCheckBox(QStringLiteral("Start in system tray"), frame);
    startInTrayCheck->setObjectName(QStringLiteral("Check9"));
    // Hidden, it keeps its place: the frame does not shrink and nothing moves under the pointer,
    // so a second click on the same spot never lands on the other box.
    QSizePolicy keepPlace = startInTrayCheck->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    startInTrayCheck->setSizePolicy(keepPlace);
    auto* layout = new QVBoxLayout(frame);
    layout->addWidget(loadAtLoginCheck);
    layout->addWidget(startInTrayCheck);
    connect(loadAtLoginCheck, &QCheckBox::clicked, this, &StartupOptions::onLoadAtLoginClicked);
    connect(startInTrayCheck, &QCheckBox::clicked, this, &StartupOptions::onStartInTrayClicked);
}

void StartupOptions::onStartInTrayClicked() {
    core::Trap trap(w_.reportError, QStringLiteral("Form1"), QStringLiteral("Check9_Click"));
    trap.run(kStartInTraySteps[StartInTrayStep::Store], [&] {
        store::writeFlag(w_.settings, store::key::kMinimized, startInTrayCheck->isChecked());
    });
}

bool StartupOptions::setRegistered(bool on) {
    QString error;
    if (on ? w_.autostart.enable(w_.programPath, &error)
           : w_.autostart.disable(w_.programPath, &error))
        return true;
    w_.prompts.message(
        (on ? QStringLiteral("Replicanto could not be set to start with the desktop "
                             "session:\n%1")
            : QStringLiteral("Replicanto could not be kept from starting with the desktop "
                             "session:\n%1"))
            .arg(error),
        w_.appTitle());
    return false;
}

void StartupOptions::onLoadAtLoginClicked() {
    // Restoring the box at start-up must not touch the registration.
    if (w_.formLoading && w_.formLoading())
        return;
    core::Trap trap(w_.reportError, QStringLiteral("Form1"), QStringLiteral("Check2_Click"));
    const bool on = loadAtLoginCheck->isChecked();
    if (!setRegistered(on)) {
        // A box that says what is not so would be worse than no box: put it back, store nothing.
        loadAtLoginCheck->setChecked(!on);
        return;
    }
    // Stored before "Start in system tray" follows, so that a store that cannot be written
    // leaves that box as it was too.
    if (!trap.run(kLoadAtLoginSteps[LoadAtLoginStep::Store],
                  [&] { store::writeFlag(w_.settings, store::key::kWindowsStartup, on); }) &&
        setRegistered(!on)) {
        // The store keeps the old state, and the next start shows the box from it: go back to
        // that state, registration and box alike ("Start in system tray" was not touched yet).
        loadAtLoginCheck->setChecked(!on);
        // The failed write may still be pending in the store and go out with a later one that
        // succeeds; put the old value in its place. While the store stays unwritable this fails
        // as well, which has been reported already.
        try {
            store::writeFlag(w_.settings, store::key::kWindowsStartup, !on);
        } catch (const core::AppException&) {
        }
        return;
    }
    // Stored, or the registration could not be undone: then the box keeps showing what the
    // desktop will do, and "Start in system tray" follows it as on any click.
    if (on) {
        startInTrayCheck->show();
    } else {
        startInTrayCheck->setChecked(false);
        onStartInTrayClicked();
        startInTrayCheck->hide();
    }
}

void StartupOptions::restore(core::Trap& trap, int step) {
    trap.run(step, [&] {
        loadAtLoginCheck->setChecked(
            store::readFlag(w_.settings, store::key::kWindowsStartup).value.value_or(false));
        // Set as a click would set it; the click does nothing while the window loads, so the
        // registration and "Start in system tray" stay as they are.
        onLoadAtLoginClicked();
    });
    trap.run(step, [&] {
        startInTrayCheck->setChecked(
            store::readFlag(w_.settings, store::key::kMinimized).value.value_or(false));
        onStartInTrayClicked(); // ticking it stores the value back, as a click would
    });
}

} // namespace desktop
