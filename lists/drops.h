#pragma once

#include "core/folder_walk.h"
#include "core/pane.h"

#include <QStringList>

class QMimeData;

namespace lists {

// The local paths a drag offers as a file list, in its order; empty for anything else (text,
// remote addresses), which the panes refuse.
QStringList droppedLocalPaths(const QMimeData* data);

// The entries a drop adds: a file as it is; a folder as the files in it and in every folder
// below it ("~" names and hidden archive files left out). No kind tags. Items that no longer
// exist add nothing.
QList<core::PaneEntry> entriesForDrop(const QStringList& paths, const core::WalkHooks& hooks = {});

} // namespace lists
