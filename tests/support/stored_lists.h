#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace testing {

// The stored lists' text as the window writes it: each source file "<path>||MySeparator123||Is
// File;", each source folder the same with "Is Folder", each destination "<folder>;".
inline QString fileEntries(const QStringList& paths) {
    QString text;
    for (const QString& path : paths)
        text += path + QStringLiteral("||MySeparator123||Is File;");
    return text;
}
inline QString folderEntries(const QStringList& paths) {
    QString text;
    for (const QString& path : paths)
        text += path + QStringLiteral("||MySeparator123||Is Folder;");
    return text;
}
inline QString destinationEntries(const QStringList& folders) {
    QString text;
    for (const QString& folder : folders)
        text += folder + QLatin1Char(';');
    return text;
}

// A settings file holding these values as the window writes them: "[General]", then each value
// quoted, under its key (a space in a key written "%20"). Values must hold no '"' or '\'.
inline QByteArray storeText(const QList<std::pair<QString, QString>>& values) {
    QByteArray text = "[General]\n";
    for (const auto& [key, value] : values)
        text += QString(key).replace(QLatin1Char(' '), QLatin1String("%20")).toUtf8() + "=\"" +
                value.toUtf8() + "\"\n";
    return text;
}

} // namespace testing
