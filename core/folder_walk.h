#pragma once

#include "core/app_error.h"
#include "platform/file_calls.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace core {

// Windows-style attribute bits of a file-system entry: directory 16, hidden 2 (name begins with
// "."), read-only 1 (owner-write bit clear), archive 32 (regular file), reparse point 1024
// (symbolic link). The system bit (4) never applies here. nullopt when the path cannot be read.
std::optional<int> FileAttributes(const QString& path);
int windowsAttributes(const QString& name, const platform::files::Status& target, bool isLink);

// A name that does not survive the trip to the file system's bytes and back, or holds control
// characters (codes below 32 and from 127 to 159).
bool HasBadNameChars(const QString& name);

// A path whose attributes cannot be read: missing, or refused by the file system.
bool IsBadPath(const QString& path);

struct WalkHooks {
    // Runs now and then during a long walk, so the window can keep working.
    std::function<void()> yield;
    ErrorSink reportError;
};

// Appends to `folders` (each ending with a separator) every folder below them: with `recurse`
// level by level to any depth, otherwise one level. Sub-folders come sorted by name. Protected
// folders (hidden + system) and everything below them are left out, as are names that cannot be
// used, over-long paths, folders that cannot be listed (those are also taken out of `folders`)
// and links back up the tree (to a folder on the way down to them). A second way into a folder
// elsewhere (a link to a sibling, a bind mount) is walked again: its folders come twice.
void appendSubfolders(QStringList& folders, bool recurse, const WalkHooks& hooks = {});

// The files "Add All Files In Folder" and a folder drop take from a folder and every folder
// below it, each read once, in the order appendSubfolders gives the folders: names
// matching `pattern`, not beginning with "~", not exactly hidden + archive.
QStringList filesInTree(const QString& folder, const QString& pattern, const WalkHooks& hooks = {});

} // namespace core
