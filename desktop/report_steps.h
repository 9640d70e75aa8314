#pragma once

#include "core/report_steps.h"

namespace desktop {

// The numbered steps of the start-up options' reports (see core::StepTable).

// "Start in system tray" clicked: the choice stored.
enum class StartInTrayStep { Store, Count };
inline constexpr auto kStartInTraySteps = core::stepTable<StartInTrayStep>({
    {StartInTrayStep::Store, 1},
});
static_assert(kStartInTraySteps.listsEachStepInOrder());

// "Load this software at login" clicked: the choice stored once the desktop has taken it (a
// registration the desktop refuses is told in a message of its own).
enum class LoadAtLoginStep { Store, Count };
inline constexpr auto kLoadAtLoginSteps = core::stepTable<LoadAtLoginStep>({
    {LoadAtLoginStep::Store, 3},
});
static_assert(kLoadAtLoginSteps.listsEachStepInOrder());

} // namespace desktop
