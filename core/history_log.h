#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace core {

// The local date and time as the system writes it in general: its short date with a four-digit
// year, a space and its long time without a time-zone name; the date alone at midnight
// (en_US: "9/1/2021 10:15:00 AM").
QString generalDateTime(const QDateTime& when, const QLocale& locale = QLocale::system());

// The locale's long time format without its time-zone field: how times of day are written.
QString longTimeFormat(const QLocale& locale = QLocale::system());

// Where the history log lives: $TEMP/<baseName>.txt when TEMP is set and not empty, else
// <state folder>/Quillmere/<baseName>.txt, the state folder being $XDG_STATE_HOME (when
// absolute) or ~/.local/state. The log never goes to a folder every user of the machine shares,
// such as /tmp, where another user could read it or plant a link in its place. Creates the
// Quillmere state folder (mode 0700) when it is missing.
QString historyLogPath(const QString& baseName = QStringLiteral("Replicanto"));

// Appends one line (CR LF ended, local 8-bit text) to the log, creating the file (mode 0600)
// when missing. Opens and closes the file for every line so that nothing holds it between
// copies. The log must be a regular file of this user: a link, a pipe or another user's file
// is refused. Throws AppException when the line cannot be written.
void AppendHistoryLine(const QString& logPath, const QString& line);

// The whole log as its bytes, under the same rules. Throws AppException when it cannot be read.
QByteArray readHistoryLog(const QString& logPath);

// Deletes the log, under the same rules (a link in its place is refused, not followed or
// removed). Throws AppException when it stays. A log that is already gone is fine.
void deleteHistoryLog(const QString& logPath);

// A name as it may stand in one line of text: line feeds, carriage returns, tabs and other
// control characters are written as escapes (\n, \r, \t, \xHH, \u0085), so a crafted file
// name can never split a line or forge one.
QString escapeControls(const QString& text);

// A file name as the file system holds it, as text: bytes that are not UTF-8 are written as
// \xE9 and the like, so two names that differ only there stay apart in the log.
QString readableName(const QByteArray& raw);

// The lines of the log; names and reasons are escaped as above.
QString fileCopiedLine(const QString& source, const QString& stamp);
QString folderCopiedLine(const QString& source, const QString& stamp);
// A copy not made names where it was going: the target of a file, the destination folder of a
// folder ("<source> file was not copied to <target> at <stamp>: <why>").
QString fileNotCopiedLine(const QString& source, const QString& target, const QString& stamp,
                          const QString& why);
QString folderNotCopiedLine(const QString& source, const QString& destination, const QString& stamp,
                            const QString& why);
// A folder some of whose files could not be copied; `why` gives the count.
QString folderPartlyCopiedLine(const QString& source, const QString& destination,
                               const QString& stamp, const QString& why);

} // namespace core
