#pragma once

#include "core/report_steps.h"

namespace lists {

// The numbered steps of the adding buttons' reports (see core::StepTable).

// Add All Files In Folder.
enum class AddFolderFilesStep { StoreExtension, StoreFolder, AddFiles, Count };
inline constexpr auto kAddFolderFilesSteps = core::stepTable<AddFolderFilesStep>({
    {AddFolderFilesStep::StoreExtension, 2},
    {AddFolderFilesStep::StoreFolder, 4},
    {AddFolderFilesStep::AddFiles, 6},
});
static_assert(kAddFolderFilesSteps.listsEachStepInOrder());

// Load List Of Files, under Source File(s) or Destination Folder(s): each list file picked.
enum class LoadListStep { ReadListFile, Count };
inline constexpr auto kLoadListSteps = core::stepTable<LoadListStep>({
    {LoadListStep::ReadListFile, 3},
});
static_assert(kLoadListSteps.listsEachStepInOrder());

// Add All Subfolders In Folder, under Source Folder(s) or Destination Folder(s).
enum class AddSubfoldersStep { AddTree, Count };
inline constexpr auto kAddSubfoldersSteps = core::stepTable<AddSubfoldersStep>({
    {AddSubfoldersStep::AddTree, 4},
});
static_assert(kAddSubfoldersSteps.listsEachStepInOrder());

} // namespace lists
