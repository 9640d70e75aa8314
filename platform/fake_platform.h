#pragma once

#include "platform/autostart.h"
#include "platform/fake_clock.h"
#include "platform/fake_launcher.h"
#include "platform/fake_notices.h"
#include "platform/fake_power.h"
#include "platform/fake_prompts.h"
#include "platform/fake_random_draw.h"
#include "platform/fake_tray_backend.h"
#include "platform/platform.h"

namespace platform {

// Every seam faked, for a window in a check or a benchmark: no dialog opens, no browser starts,
// no tray icon shows. Autostart is the real one, under the caller's own XDG_CONFIG_HOME.
struct FakePlatform {
    FakePrompts prompts;
    FakeClock clock;
    FakeLauncher launcher;
    FixedRandomDraw random{1};
    FakeTrayBackend tray;
    XdgAutostart autostart;
    FakePower power;
    FakeNotices notices;
    Platform platform;

    explicit FakePlatform(const QString& programFolder = {}, const QString& programPath = {})
        : platform{prompts,   clock,         launcher,    random, tray,
                   autostart, programFolder, programPath, power,  notices} {}
};

} // namespace platform
