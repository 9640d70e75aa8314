// One way of adding entries over a folder tree, timed from the click to the entries shown and
// the plan rebuilt:
//   bench_adding files TREE     "Add All Files In Folder" with the answer "*"
//   bench_adding drop TREE      a drop of the folder on Source File(s)
//   bench_adding folders TREE   "Add All Subfolders In Folder" under Source Folder(s)
// The settings store is the real one under $XDG_CONFIG_HOME; dialogs are answered by fakes.
#include "app/form1.h"
#include "lists/adding_buttons.h"
#include "lists/lists_area.h"
#include "platform/fake_platform.h"
#include "store/settings_store.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>

#include <cstdio>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const QString mode = QString::fromLocal8Bit(argv[1]);
    const QString tree = QString::fromLocal8Bit(argv[2]);

    platform::FakePlatform fakes;
    platform::Platform& platform = fakes.platform;
    store::SettingsStore store;
    store.writeSettings({{QStringLiteral("Listview2"), QStringLiteral("/b1/;/b2/;/b3/;")},
                         {QStringLiteral("Snapshot"), QStringLiteral("x")}});
    app::Form1 form(platform, store);
    form.startUp();
    form.show();
    // Start from a window that is fully up and painted.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        form.repaint();
    }
    fakes.prompts.inputAnswers = {QStringLiteral("*")};
    fakes.prompts.folderAnswers = {tree};

    QElapsedTimer timer;
    timer.start();
    if (mode == QLatin1String("files"))
        form.findChild<QPushButton*>(QStringLiteral("PushButton4"))->click();
    else if (mode == QLatin1String("drop"))
        form.adding().dropOn(form.lists().files(), {tree});
    else
        form.findChild<QPushButton*>(QStringLiteral("PushButton21"))->click();
    form.repaint();
    const qint64 ms = timer.elapsed();
    std::printf(
        "%lld %lld %lld\n", static_cast<long long>(ms),
        static_cast<long long>(form.lists().files().rowCount() + form.lists().folders().rowCount()),
        static_cast<long long>(form.lists().plan().size()));
    return 0;
}
