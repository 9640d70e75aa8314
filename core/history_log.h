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

// Where the history log lives: <temp folder>/<baseName>.txt, the temp folder taken from TEMP,
// then TMPDIR, then the system's temporary folder.
QString historyLogPath(const QString& baseName = QStringLiteral("Replicanto"));

// Appends one line (CR LF ended, local 8-bit text) to the log, creating the file when missing.
// Opens and closes the file for every line so that nothing holds it between copies. Throws
// AppException when the line cannot be written.
void AppendHistoryLine(const QString& logPath, const QString& line);

// The lines of the log.
QString fileCopiedLine(const QString& source, const QString& stamp);
QString folderCopiedLine(const QString& source, const QString& stamp);
QString fileNotCopiedLine(const QString& source, const QString& stamp, const QString& why);
QString folderNotCopiedLine(const QString& source, const QString& stamp, const QString& why);

} // namespace core
