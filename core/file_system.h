#pragma once

#include "core/folder_listing.h"
#include <QByteArray>

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace core {

// True when the path names an existing regular file (a link to one counts). Folders, devices,
// pipes and anything that cannot be queried answer false, as does the empty text.
bool IsExistingFile(const QString& path);

// True when the path names an existing folder (a link to one counts); a trailing separator is
// accepted.
bool IsExistingFolder(const QString& path);

// What a path names, looked at once (a link counts as what it leads to).
enum class PathKind { kNothing, kFile, kFolder, kOther };
PathKind pathKind(const QString& path);

// True when a file or folder of that path exists (its modification time can be read).
bool PathExists(const QString& path);

// Why a path that was to be copied from or into cannot be used: `whenAbsent` when nothing is
// there, the system's reason when the path cannot be looked at (a name too long, a permission),
// or that its name lost bytes no text could hold. Empty when the path can be looked at.
QString missingReason(const QString& path, const QString& whenAbsent);

// The names of the regular files directly inside the folder that match the pattern (Windows
// rules, see matchesWindowsPattern), sorted by name. Hidden files count; folders do not. Empty
// when the folder cannot be read.
QStringList ListFilesInFolder(const QString& folder, const QString& pattern);

// Deletes a file whatever its permission bits say. Reports nothing; answers whether the file is
// gone.
bool ForceDeleteFile(const QString& path);

// The raw names (bytes as the file system holds them) of the regular files directly inside a
// folder, sorted by name. Works for names that are not valid in the local encoding, which a
// QString cannot carry. nullopt when the folder cannot be read, with the errno value in *error.
std::optional<std::vector<QByteArray>> regularFileNames(const QByteArray& folder,
                                                        int* error = nullptr);

// The regular files and the symbolic links directly inside a folder, sorted by name as
// regularFileNames sorts them. Links are reported, not followed. nullopt when the folder cannot
// be read, with the errno value in *error.
std::optional<FolderListing> filesAndLinks(const QByteArray& folder, int* error = nullptr);

// The order of names in a listing: letter case ignored, then by exact text.
bool lessByName(const QString& a, const QString& b);

// The system's message for an errno value.
QString systemMessage(int error);

} // namespace core
