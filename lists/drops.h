#pragma once

#include "core/folder_walk.h"
#include "core/pane.h"

#include <QStringList>
#include <qnamespace.h>

class QMimeData;

namespace lists {

// The local paths a drag offers as a file list, in its order; empty for anything else (text,
// remote addresses), which the panes refuse.
QStringList droppedLocalPaths(const QMimeData* data);

// How a pane takes a drop the source offers with `possible`, proposing `proposed`: as a copy
// (or a link, when the source offers only that), never as a move. A source that acts on a move
// deletes what it dragged, so a drop it offers only as a move is refused (IgnoreAction).
Qt::DropAction acceptedDropAction(Qt::DropAction proposed, Qt::DropActions possible);

// The entries a drop adds: a file as it is; a folder as the files in it and in every folder
// below it ("~" names and hidden archive files left out). No kind tags. Items that no longer
// exist add nothing.
QList<core::PaneEntry> entriesForDrop(const QStringList& paths, const core::WalkHooks& hooks = {});

} // namespace lists
