// The window over a large store: start-up until shown and painted, then saving the lists as the
// close does. Uses the real settings store under $XDG_CONFIG_HOME and fakes for everything that
// would ask the user.
#include "app/form1.h"
#include "lists/lists_area.h"
#include "platform/fake_platform.h"
#include "store/settings_store.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    platform::FakePlatform fakes;
    platform::Platform& platform = fakes.platform;

    QElapsedTimer timer;
    timer.start();
    store::SettingsStore store;
    app::Form1 form(platform, store);
    form.startUp();
    form.show();
    // Responsive: the event loop has painted the window and come back for more.
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
    form.repaint();
    const qint64 shown = timer.elapsed();

    timer.restart();
    form.close(); // saves the lists
    const qint64 saved = timer.elapsed();
    std::printf(
        "entries %lld plan %lld shown_ms %lld save_ms %lld messages %lld\n",
        static_cast<long long>(form.lists().files().rowCount() + form.lists().folders().rowCount()),
        static_cast<long long>(form.lists().plan().size()), static_cast<long long>(shown),
        static_cast<long long>(saved), static_cast<long long>(fakes.prompts.asked.size()));
    return 0;
}
