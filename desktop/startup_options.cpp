#include "desktop/startup_options.h"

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
    Frame1 = new QGroupBox(QStringLiteral("Startup Options"), window);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Check2 = new QCheckBox(QStringLiteral("Load this software at login"), Frame1);
    Check2->setObjectName(QStringLiteral("Check2"));
    Check9 = new QCheckBox(QStringLiteral("Start in system tray"), Frame1);
    Check9->setObjectName(QStringLiteral("Check9"));
    // Hidden, it keeps its place: the frame does not shrink and nothing moves under the pointer,
    // so a second click on the same spot never lands on the other box.
    QSizePolicy keepPlace = Check9->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    Check9->setSizePolicy(keepPlace);
    auto* layout = new QVBoxLayout(Frame1);
    layout->addWidget(Check2);
    layout->addWidget(Check9);
    connect(Check2, &QCheckBox::clicked, this, &StartupOptions::Check2_Click);
    connect(Check9, &QCheckBox::clicked, this, &StartupOptions::Check9_Click);
}

void StartupOptions::Check9_Click() {
    core::Trap trap(w_.reportError, QStringLiteral("Form1"), QStringLiteral("Check9_Click"));
    trap.run(1,
             [&] { store::writeFlag(w_.settings, store::key::kMinimized, Check9->isChecked()); });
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

void StartupOptions::Check2_Click() {
    // Restoring the box at start-up must not touch the registration.
    if (w_.formLoading && w_.formLoading())
        return;
    core::Trap trap(w_.reportError, QStringLiteral("Form1"), QStringLiteral("Check2_Click"));
    const bool on = Check2->isChecked();
    if (!setRegistered(on)) {
        // A box that says what is not so would be worse than no box: put it back, store nothing.
        Check2->setChecked(!on);
        return;
    }
    // Stored before "Start in system tray" follows, so that a store that cannot be written
    // leaves that box as it was too.
    if (!trap.run(3, [&] { store::writeFlag(w_.settings, store::key::kWindowsStartup, on); }) &&
        setRegistered(!on)) {
        // The store keeps the old state, and the next start shows the box from it: go back to
        // that state, registration and box alike ("Start in system tray" was not touched yet).
        Check2->setChecked(!on);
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
        Check9->show();
    } else {
        Check9->setChecked(false);
        Check9_Click();
        Check9->hide();
    }
}

void StartupOptions::restore(core::Trap& trap) {
    trap.run(13, [&] {
        Check2->setChecked(
            store::readFlag(w_.settings, store::key::kWindowsStartup).value.value_or(false));
        // Set as a click would set it; the click does nothing while the window loads, so the
        // registration and "Start in system tray" stay as they are.
        Check2_Click();
    });
    trap.run(13, [&] {
        Check9->setChecked(
            store::readFlag(w_.settings, store::key::kMinimized).value.value_or(false));
        Check9_Click(); // ticking it stores the value back, as a click would
    });
}

} // namespace desktop
