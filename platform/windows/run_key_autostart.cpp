/*
 * Turns starting the program at sign-in on and off through a string value under a Windows Run key,
 * which QSettings reads and writes in its native (registry) format. The value's name is the
 * program file's name and its data is the quoted absolute native path. enable writes the value,
 * disable removes it, and isEnabled only checks that a value of that name exists, whatever its
 * data holds.
 */
#include "platform/autostart.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace platform {

const QString RunKeyAutostart::kUserRunKey =
    QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");

RunKeyAutostart::RunKeyAutostart(QString key)
    : key_(std::move(key)) {}

QString RunKeyAutostart::valueName(const QString& programPath) {
    // Only the file name is used, so two copies with the same file name in different folders share
    // one value.
    return QFileInfo(programPath).fileName();
}

QString RunKeyAutostart::valueData(const QString& programPath) {
    // Quoted, so that a path with blanks names this program and no other.
    return QLatin1Char('"') + QDir::toNativeSeparators(QFileInfo(programPath).absoluteFilePath()) +
           QLatin1Char('"');
}

bool RunKeyAutostart::enable(const QString& programPath, QString* error) {
    QSettings run(key_, QSettings::NativeFormat);
    // A string value (REG_SZ): QSettings writes a QString as one.
    run.setValue(valueName(programPath), valueData(programPath));
    run.sync();
    if (run.status() == QSettings::NoError)
        return true;
    if (error)
        *error = QStringLiteral("The value %1 could not be written in %2.")
                     .arg(valueName(programPath), key_);
    return false;
}

bool RunKeyAutostart::disable(const QString& programPath, QString* error) {
    QSettings run(key_, QSettings::NativeFormat);
    // Having nothing to remove counts as success, so disabling twice succeeds.
    if (!run.contains(valueName(programPath)))
        return true;
    run.remove(valueName(programPath));
    run.sync();
    // Success needs both an error-free sync and the value really being gone afterwards.
    if (run.status() == QSettings::NoError && !run.contains(valueName(programPath)))
        return true;
    if (error)
        *error = QStringLiteral("The value %1 could not be removed from %2.")
                     .arg(valueName(programPath), key_);
    return false;
}

bool RunKeyAutostart::isEnabled(const QString& programPath) const {
    return QSettings(key_, QSettings::NativeFormat).contains(valueName(programPath));
}

} // namespace platform
