#pragma once

#include "core/app_error.h"

#include <QString>

namespace core {

inline const QString kProductName = QStringLiteral("Replicanto");
inline const QString kHelpPage = QStringLiteral("https://quillmere.example/replicanto/help");
inline const QString kContactPage = QStringLiteral("https://quillmere.example/contact");
inline const QString kHomePage = QStringLiteral("https://quillmere.example/");

// The text without its last word when that word is `word` (or `word` is empty), trimmed;
// otherwise the text unchanged.
QString DropLastWord(const QString& text, const QString& word);

// The text without any of the characters that do not belong in a file name.
QString StripNameChars(const QString& text);

// The short name shown for the running program: the product name cut word by word from the
// end, at least once, until it is 40 characters or shorter. A one-word name stays whole.
QString appTitle(const QString& productName = kProductName);

// The base name of the history log file for a product name ("Replicanto" -> "Replicanto").
QString historyLogBaseName(const QString& productName = kProductName);

inline const QString kSupportAddress = QStringLiteral("support@quillmere.example");
inline const QString kReportPrefix = QStringLiteral("Replicanto2021/08/31");

// The text of the "Application Error" box, and of an error on the command line: the
// description, where it happened, and whom to tell.
QString errorReportText(const AppError& error);

} // namespace core
