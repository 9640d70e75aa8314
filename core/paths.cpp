/*
 * Handles paths purely as text cut at one separator character, chosen by PathStyle, with Native
 * resolved from QDir::separator() on each call. NormalizePath collapses doubled separators and
 * fixes the leading run, and the other functions split or join at the last separator. None of them
 * looks at the file system.
 */
#include "core/paths.h"

#include <QDir>

namespace core {

namespace {

QString collapsePairs(QStringView text, QChar sep) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        out += text[i];
        // A pair of separators yields one: the second is skipped, and the next character is not
        // compared with what was written, so "a///b" gives "a//b" and four separators give two.
        if (text[i] == sep && i + 1 < text.size() && text[i + 1] == sep)
            ++i;
    }
    return out;
}

PathStyle resolve(PathStyle style) {
    if (style != PathStyle::Native)
        return style;
    return QDir::separator() == QLatin1Char('\\') ? PathStyle::Windows : PathStyle::Posix;
}

} // namespace

QChar separatorOf(PathStyle style) {
    return resolve(style) == PathStyle::Windows ? QLatin1Char('\\') : QLatin1Char('/');
}

QString NormalizePath(const QString& path, PathStyle style) {
    const QChar sep = separatorOf(style);
    if (!path.startsWith(sep))
        return collapsePairs(path, sep);

    // The whole leading run is skipped and replaced, so "///x" becomes "/x" on POSIX and "\\x"
    // (two backslashes) on Windows.
    qsizetype rest = 1;
    while (rest < path.size() && path[rest] == sep)
        ++rest;
    const QString lead = resolve(style) == PathStyle::Windows ? QString(2, sep) : QString(sep);
    return lead + collapsePairs(QStringView(path).mid(rest), sep);
}

QString PathFolderPart(const QString& path, PathStyle style) {
    const qsizetype last = path.lastIndexOf(separatorOf(style));
    return last < 0 ? QString() : path.left(last + 1);
}

QString LastPathPart(const QString& path, PathStyle style) {
    // With no separator, lastIndexOf gives -1, so the text from 0, the whole path, comes back.
    return path.mid(path.lastIndexOf(separatorOf(style)) + 1);
}

QString joinPath(const QString& folder, const QString& name, PathStyle style) {
    const QChar sep = separatorOf(style);
    // An empty folder returns the bare name, and a folder already ending in the separator gets
    // none added.
    if (folder.isEmpty() || folder.endsWith(sep))
        return folder + name;
    if (name.isEmpty())
        return folder + sep;
    return folder + sep + name;
}

QString withoutTrailingSeparators(const QString& path, PathStyle style) {
    const QChar sep = separatorOf(style);
    qsizetype end = path.size();
    // Stopping at 1 keeps the first character, so "/" and "///" both give "/" and an empty path
    // stays empty.
    while (end > 1 && path[end - 1] == sep)
        --end;
    return path.left(end);
}

} // namespace core
