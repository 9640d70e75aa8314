#pragma once

#include "core/report_steps.h"

namespace app {

// The numbered steps of the window's reports (see core::StepTable).

// The window's start-up. Step 8, the pane columns, is done when the window is built; the start
// in the tray comes after, when the window is first shown, and reports nothing. The schedule's
// own restores number their steps (11, 14, 15 and 16) as this table does.
enum class FormLoadStep {
    Skin,
    TitleAndIcon,
    AppTitle,
    Pointers,
    HomePage,
    Settings, // the store's opening problem told; on a first start, the samples' snapshot taken
    StoredLists,
    Plan,
    AutoCopyState,
    TrayIcon,
    StartupOptions,
    ScheduleChoice,
    ScheduleTime,
    SchedulePeriod,
    CatchUp,
    OnlyChanged,
    CopyOnConnect,
    WindowPlace,
    HistoryLog,
    EndBatch,
    Count
};
inline constexpr auto kFormLoadSteps = core::stepTable<FormLoadStep>({
    {FormLoadStep::Skin, 2},
    {FormLoadStep::TitleAndIcon, 3},
    {FormLoadStep::AppTitle, 4},
    {FormLoadStep::Pointers, 5},
    {FormLoadStep::HomePage, 6},
    {FormLoadStep::Settings, 7},
    {FormLoadStep::StoredLists, 9},
    {FormLoadStep::Plan, 10},
    {FormLoadStep::AutoCopyState, 11},
    {FormLoadStep::TrayIcon, 12},
    {FormLoadStep::StartupOptions, 13},
    {FormLoadStep::ScheduleChoice, 14},
    {FormLoadStep::ScheduleTime, 15},
    {FormLoadStep::SchedulePeriod, 16},
    {FormLoadStep::CatchUp, 22}, // was told as 16 too, the period's number
    {FormLoadStep::OnlyChanged, 20},
    {FormLoadStep::CopyOnConnect, 21},
    {FormLoadStep::WindowPlace, 17},
    {FormLoadStep::HistoryLog, 18},
    {FormLoadStep::EndBatch, 19},
});
static_assert(kFormLoadSteps.listsEachStepInOrder());

// The window's close.
enum class FormUnloadStep {
    SaveState, // the lists, then the window's place
    TrayIcon,
    StopWalk,
    Count
};
inline constexpr auto kFormUnloadSteps = core::stepTable<FormUnloadStep>({
    {FormUnloadStep::SaveState, 1},
    {FormUnloadStep::TrayIcon, 2},
    {FormUnloadStep::StopWalk, 4},
});
static_assert(kFormUnloadSteps.listsEachStepInOrder());

// Load Sample/Example Files.
enum class LoadSamplesStep { LoadSamples, Count };
inline constexpr auto kLoadSamplesSteps = core::stepTable<LoadSamplesStep>({
    {LoadSamplesStep::LoadSamples, 1},
});
static_assert(kLoadSamplesSteps.listsEachStepInOrder());

// Copy History To Clipboard.
enum class CopyLogStep { ToClipboard, Count };
inline constexpr auto kCopyLogSteps = core::stepTable<CopyLogStep>({
    {CopyLogStep::ToClipboard, 1},
});
static_assert(kCopyLogSteps.listsEachStepInOrder());

// Clear History Log.
enum class ClearLogStep { DeleteLog, ClearSources, Count };
inline constexpr auto kClearLogSteps = core::stepTable<ClearLogStep>({
    {ClearLogStep::DeleteLog, 1},
    {ClearLogStep::ClearSources, 2},
});
static_assert(kClearLogSteps.listsEachStepInOrder());

// The lists written to the store while the window is open.
enum class SaveListsStep { Write, Count };
inline constexpr auto kSaveListsSteps = core::stepTable<SaveListsStep>({
    {SaveListsStep::Write, 1},
});
static_assert(kSaveListsSteps.listsEachStepInOrder());

} // namespace app
