/*
 * Turns a drag's data into local paths, decides how a drop is taken, and expands dropped paths
 * into pane entries without kind tags.
 */
#include "lists/drops.h"

#include "core/file_system.h"
#include "core/paths.h"

#include <QDir>
#include <QMimeData>
#include <QUrl>

namespace lists {

QStringList droppedLocalPaths(const QMimeData* data) {
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            paths.append(QDir::toNativeSeparators(url.toLocalFile()));
    return paths;
}

Qt::DropAction acceptedDropAction(Qt::DropAction proposed, Qt::DropActions possible) {
    // A proposed copy or link is kept; otherwise copy, then link, is taken from what the source
    // allows, and a move is never returned.
    if (proposed == Qt::CopyAction || proposed == Qt::LinkAction)
        return proposed;
    if (possible.testFlag(Qt::CopyAction))
        return Qt::CopyAction;
    if (possible.testFlag(Qt::LinkAction))
        return Qt::LinkAction;
    return Qt::IgnoreAction;
}

QList<core::PaneEntry> entriesForDrop(const QStringList& paths, const core::WalkHooks& hooks) {
    QList<core::PaneEntry> entries;
    for (const QString& path : paths) {
        // The folder test comes first because a folder also exists; its files are collected with
        // the pattern "*.*" through the given hooks.
        if (core::IsExistingFolder(path)) {
            for (const QString& file : core::filesInTree(path, QStringLiteral("*.*"), hooks))
                entries.append({file, {}});
        } else if (core::PathExists(path)) {
            entries.append({path, {}});
        }
    }
    return entries;
}

} // namespace lists
