#pragma once

#include <QString>

namespace store {

// Where the open window keeps its lock and its socket: the session's runtime folder, or without
// one a private folder of this user in the temporary folder; empty when there is neither.
QString windowRuntimeFolder();

// The name of the window's lock and socket for a settings file: it differs for each user and
// settings file, so two users, or two test stores, never meet.
QString windowInstanceName(const QString& storeFile);

// The lock the open window holds for a settings file.
QString windowLockPath(const QString& storeFile, const QString& folder = windowRuntimeFolder());

// Whether a window is open for a settings file: its lock is held by a live process.
bool windowIsOpen(const QString& storeFile);

} // namespace store
