/*
 * Shortens the product name into the program's title and the history log's base name, and builds
 * the report text of an AppError, using kReportPrefix when the error has no prefix.
 */
#include "core/app_identity.h"

namespace core {

// With an empty word any last word goes: "Big Copy Tool" gives "Big Copy". A text without a space
// comes back untrimmed.
QString DropLastWord(const QString& text, const QString& word) {
    const qsizetype space = text.lastIndexOf(QLatin1Char(' '));
    if (space < 0)
        return text;
    if (word.isEmpty() || text.mid(space + 1).trimmed() == word)
        return text.left(space + 1).trimmed();
    return text;
}

QString StripNameChars(const QString& text) {
    static const QString kStripped = QStringLiteral("$/\\*:?<>|#' .,\"()-+=%;}{\t");
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (!kStripped.contains(c))
            out += c;
    return out;
}

QString appTitle(const QString& productName) {
    QString title = productName;
    // The size is tested only after a cut, so any name with a space loses at least its last word.
    do {
        const qsizetype space = title.lastIndexOf(QLatin1Char(' '));
        if (space < 0)
            break;
        title.truncate(space);
    } while (title.size() > 40);
    return title;
}

QString historyLogBaseName(const QString& productName) {
    // "Replicanto Software" gives "Replicanto". Spaces are stripped too, so "Big Copy" gives
    // "BigCopy".
    return StripNameChars(DropLastWord(productName, QStringLiteral("Software")));
}

QString errorReportText(const AppError& error) {
    const QString prefix = error.prefix.isEmpty() ? kReportPrefix : error.prefix;
    return error.description + QLatin1Char('\n') + QLatin1String("in ") + prefix +
           QLatin1Char('.') + error.module + QLatin1Char('.') + error.procedure +
           QLatin1String(" at line ") + QString::number(error.line) + QLatin1String("\n\n") +
           QLatin1String("Please email screenshot of this message to ") + kSupportAddress;
}

} // namespace core
