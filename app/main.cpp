#include "app/data_folder.h"
#include "app/form1.h"
#include "app/single_instance.h"
#include "app/termination.h"
#include "cli/command_line.h"
#include "core/app_identity.h"
#include "core/atomic_copy.h"
#include "desktop/tray_icon.h"
#include "platform/autostart.h"
#include "platform/clock.h"
#include "platform/desktop_notices.h"
#include "platform/launcher.h"
#include "platform/logind_power.h"
#include "platform/platform.h"
#include "platform/prompts.h"
#include "platform/random_draw.h"
#include "platform/tray_backend.h"
#include "store/settings_store.h"

#include <QApplication>
#include <QFile>

#include <cstdio>

namespace {

void note(const QString& text) {
    std::fputs(qPrintable(QStringLiteral("replicanto: ") + text + QLatin1Char('\n')), stderr);
}

} // namespace

int main(int argc, char* argv[]) {
    core::prepareProcessForCopying();

    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QFile::decodeName(argv[i]);
    if (arguments.size() > 1) {
        // The command line needs no display.
        QCoreApplication app(argc, argv);
        if (const auto code = cli::runCommandLine(arguments))
            return *code;
    }

    // Asked for Wayland where Qt's Wayland plugin may be missing (qt6-wayland is only
    // recommended) but an X server is there, as Xwayland is: X11 takes over instead of an abort.
    if (qgetenv("QT_QPA_PLATFORM") == "wayland" && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "wayland;xcb");
    QApplication app(argc, argv);
    // While the window waits in the tray, closing some other window (a message box) must not end
    // the program; only closing the main window does.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setOrganizationName(QStringLiteral("Quillmere"));
    QApplication::setApplicationName(QStringLiteral("Replicanto"));
    QApplication::setApplicationVersion(QStringLiteral(REPLICANTO_VERSION));
    // Lets the desktop (Wayland in particular) match the window to its launcher and icon.
    QGuiApplication::setDesktopFileName(platform::applicationId());

    // One window per user and settings file: a second start brings the open one forward.
    app::SingleInstance instance(
        store::SettingsStore(store::SettingsStore::Mode::ReadOnly).fileName(),
        app::SingleInstance::runtimeFolder());
    switch (instance.claim()) {
    case app::SingleInstance::Claim::Mine:
        break;
    case app::SingleInstance::Claim::Raised:
        return 0;
    case app::SingleInstance::Claim::Unanswered:
        note(QStringLiteral("a Replicanto window (process %1) is already open for these settings "
                            "but did not answer; not opening another.")
                 .arg(instance.holderPid()));
        return 0;
    }
    if (!instance.problem().isEmpty())
        note(instance.problem());

    platform::DialogPrompts prompts;
    platform::SystemClock clock;
    platform::DesktopLauncher launcher;
    platform::SystemRandomDraw random;
    platform::SystemTrayBackend tray;
    platform::LogindPower power; // nothing held and nothing heard without logind
    platform::DesktopNotices notices(core::kProductName);
    platform::SessionAutostart autostart;
    QApplication::setWindowIcon(desktop::replicantoIcon());
    platform::Platform platform{prompts,
                                clock,
                                launcher,
                                random,
                                tray,
                                autostart,
                                app::dataFolder(QCoreApplication::applicationDirPath()),
                                QCoreApplication::applicationFilePath(),
                                power,
                                notices};
    store::SettingsStore store;
    app::Form1 form(platform, store);
    prompts.setParent(&form);
    form.startUp();
    form.showAtStart();
    QObject::connect(&instance, &app::SingleInstance::showRequested, &form, &app::Form1::bringBack);
    app::closeOnTerminationSignals(&form);
    return app.exec();
}
