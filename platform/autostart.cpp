#include "platform/autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace platform {

QString applicationId() {
    return QStringLiteral(REPLICANTO_APP_ID);
}

namespace {

QString configHome() {
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    return xdg.isEmpty() ? QDir::homePath() + QStringLiteral("/.config") : xdg;
}

} // namespace

QString XdgAutostart::unwritablePath(const QString& programPath) {
    // A line break would end the Exec= line and let the rest of the path stand as a line of
    // its own, which the desktop reads as a key: another Exec= would be run in our place.
    // Other control characters have no place in a desktop entry either.
    for (const QChar c : programPath) {
        if (c.category() == QChar::Other_Control)
            return QStringLiteral("The program's path holds a line break or another control "
                                  "character, which a desktop entry cannot hold.");
    }
    // A desktop entry is UTF-8 text. A path that was not (its undecodable bytes came through as
    // replacement characters) or that holds half a character would name another file.
    if (programPath.contains(QChar::ReplacementCharacter) ||
        QString::fromUtf8(programPath.toUtf8()) != programPath)
        return QStringLiteral("The program's path is not valid UTF-8 text, which a desktop "
                              "entry must be.");
    return {};
}

QString XdgAutostart::entryPath(const QString& programPath) {
    return configHome() + QStringLiteral("/autostart/") + QFileInfo(programPath).fileName() +
           QStringLiteral(".desktop");
}

QString XdgAutostart::execValue(const QString& programPath) {
    // Inside the quotes ", `, $ and \ take a backslash; the value as a whole is a desktop-entry
    // string, whose own escaping doubles every backslash; % is the field-code sign.
    QString quoted;
    for (const QChar c : programPath) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    quoted.replace(QLatin1Char('%'), QLatin1String("%%"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

bool XdgAutostart::enable(const QString& programPath, QString* error) {
    if (const QString problem = unwritablePath(programPath); !problem.isEmpty()) {
        if (error)
            *error = problem;
        return false;
    }
    const QString path = entryPath(programPath);
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        if (error)
            *error = QStringLiteral("The folder %1 could not be made.")
                         .arg(QFileInfo(path).absolutePath());
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const QString entry = QStringLiteral("[Desktop Entry]\nType=Application\nName=Replicanto\n"
                                         "Comment=Copies files and folders on a schedule\n"
                                         "Exec=%1\nIcon=%2\nTerminal=false\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                              .arg(execValue(programPath), applicationId());
    file.write(entry.toUtf8());
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

bool XdgAutostart::disable(const QString& programPath, QString* error) {
    QFile file(entryPath(programPath));
    if (!file.exists() || file.remove())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

bool XdgAutostart::isEnabled(const QString& programPath) const {
    return QFileInfo::exists(entryPath(programPath));
}

} // namespace platform
