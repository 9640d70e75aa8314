#pragma once

#include <QString>

namespace core {

// The folder of this user's own state files: $XDG_STATE_HOME/Quillmere when XDG_STATE_HOME is
// an absolute path, else ~/.local/state/Quillmere.
QString stateFolderPath();

// Opens the state folder (creating it, mode 0700, when missing and `create` is set) without
// following a link in its place, and answers its descriptor only when it is a folder of this user
// that nobody else may write to: files in a folder another user can change could be swapped under
// us. Otherwise -1, with the reason in *problem ("The folder … is not private: …").
int openStateFolder(QString* problem, bool create = true);

} // namespace core
