#pragma once

#include <QString>

namespace core {

// Textual path rules come in two flavours: Windows paths (backslash, leading "\\" for network
// paths) and POSIX paths. Native is the flavour of the platform we run on.
enum class PathStyle { Native, Windows, Posix };

QChar separatorOf(PathStyle style = PathStyle::Native);

// Collapses doubled separators pairwise, left to right, without rescanning what a replacement
// produced ("a\\\b" -> "a\\b"). A leading run of separators becomes two on Windows (a network
// path) and one on POSIX, where the leading "//" means nothing special.
QString NormalizePath(const QString& path, PathStyle style = PathStyle::Native);

// The text up to and including the last separator; empty when there is none.
QString PathFolderPart(const QString& path, PathStyle style = PathStyle::Native);

// The text after the last separator; the whole text when there is none; empty when the path
// ends with a separator.
QString LastPathPart(const QString& path, PathStyle style = PathStyle::Native);

// The path without its trailing separators; a lone separator (the root) stays.
QString withoutTrailingSeparators(const QString& path, PathStyle style = PathStyle::Native);

// Joins a folder and a name with exactly the separator the folder still lacks. An empty folder
// stays empty rather than turning the name into a path at the root.
QString joinPath(const QString& folder, const QString& name, PathStyle style = PathStyle::Native);

} // namespace core
