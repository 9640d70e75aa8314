#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace core {

// The lines of a list file, one path each. A line ends at CR LF, at CR alone or at LF alone, and
// a file's last line may end with one or run to the end of the file: the line feed every Linux
// editor puts at the end adds no entry. A blank line anywhere else is an empty entry. Nothing is
// trimmed (a byte-order mark stays). Local 8-bit text.
QStringList listFileLines(const QByteArray& content);

// The lines of the list file `path` as entries, each a path: a file of which a line holds a NUL
// or other control characters (but tabs), or is not text in the local encoding, is not a list
// of paths (a binary file, or one whose names would never match their files), and is refused
// whole with an AppException naming the line.
QStringList listFileEntries(const QByteArray& content, const QString& path);

// The whole content of a list file. Only a regular file (or a link to one) is read: a pipe, a
// device or a folder is refused with an AppException that says what it is, and opening never
// waits for a writer on the other end of a pipe. An AppException too when it cannot be read.
QByteArray readListFile(const QString& path);

} // namespace core
