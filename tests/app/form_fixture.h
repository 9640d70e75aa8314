/*
 * A main window is built on fake platform services for tests, with config, temp and state folders
 * pointed at one temporary home. isolatedEnvironment must run before any store exists. Each
 * FormFixture clears the files an earlier test may have left, opens a new store, and can seed it
 * with values. load() then builds the window on the fakes and that store, and starts it.
 */
#pragma once

#include "app/form1.h"
#include "lists/lists_area.h"
#include "platform/autostart.h"
#include "platform/fake_clock.h"
#include "platform/fake_launcher.h"
#include "platform/fake_notices.h"
#include "platform/fake_power.h"
#include "platform/fake_prompts.h"
#include "platform/fake_random_draw.h"
#include "platform/fake_tray_backend.h"
#include "platform/launcher.h"
#include "platform/platform.h"
#include "platform/random_draw.h"
#include "store/settings_store.h"
#include "tests/support/settings_home.h"
#include "tests/support/stored_lists.h"
#include "tests/support/temp_dir.h"

#include <QDir>
#include <QFile>

#include <memory>

namespace testing {

// Points the settings store and the history log at temporary folders for the whole test
// process (QSettings reads its folder once per process). Call before anything else.
inline TempDir& isolatedEnvironment() {
    // The home is static, so every fixture in the process shares one. Later calls set the same
    // values again.
    static TempDir home;
    qputenv("XDG_CONFIG_HOME", home.path("config").toLocal8Bit());
    // The constructor looks for the history file Replicanto.txt under this folder.
    qputenv("TEMP", home.mkdir("temp").toLocal8Bit());
    // The record of the last run, never the real user's.
    qputenv("XDG_STATE_HOME", home.mkdir("state").toLocal8Bit());
    return home;
}

// A main window on fakes, with a fresh settings file.
struct FormFixture {
    TempDir programFolder;
    platform::FakePrompts prompts;
    platform::FakeClock clock;
    platform::FakeLauncher launcher;
    platform::FixedRandomDraw random{1};
    platform::FakeTrayBackend tray;
    platform::XdgAutostart autostart; // under the test's own XDG_CONFIG_HOME
    platform::FakePower power;
    platform::FakeNotices notices;
    // Platform is declared after the fakes it takes by reference, so they are built first and
    // destroyed after it.
    platform::Platform platform{prompts,
                                clock,
                                launcher,
                                random,
                                tray,
                                autostart,
                                programFolder.path(),
                                programFolder.path("Replicanto Test/replicanto"),
                                power,
                                notices};
    std::unique_ptr<store::SettingsStore> store;
    std::unique_ptr<app::Form1> form;

    // Each fixture starts with no settings, history, last-run record or window state from an
    // earlier test.
    explicit FormFixture(std::initializer_list<std::pair<QString, QString>> stored = {}) {
        QFile::remove(isolatedEnvironment().path("config/Quillmere/Replicanto.conf"));
        QFile::remove(QDir(qEnvironmentVariable("TEMP")).filePath("Replicanto.txt"));
        QFile::remove(isolatedEnvironment().path("state/Quillmere/Replicanto-last-run"));
        QFile::remove(isolatedEnvironment().path("state/Quillmere/Replicanto-window"));
        freshSettingsStore();
        store = std::make_unique<store::SettingsStore>();
        // All seeded values go out in one write of the file, before any window reads them.
        if (stored.size() > 0)
            store->writeSettings(QList<std::pair<QString, QString>>(stored));
    }

    // A second call builds the new window while the old one still exists; the old one is destroyed
    // when form is replaced.
    app::Form1& load() {
        form = std::make_unique<app::Form1>(platform, *store);
        form->startUp();
        return *form;
    }

    template <typename W = QWidget>
    W* child(const QString& name) const {
        // findChild answers nullptr when no child has that name and type. load() must come first,
        // since form is empty until then.
        return form->findChild<W*>(name);
    }

    QStringList errorReports() const {
        QStringList out;
        // Only prompts titled "Application Error" count as error reports.
        for (const auto& a : prompts.asked)
            if (a.title == QLatin1String("Application Error"))
                out << a.text;
        return out;
    }

    QString historyLog() const { return form->HistoryLogPath(); }
};

} // namespace testing
