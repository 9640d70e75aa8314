#pragma once

#include "core/app_error.h"

#include <QString>

namespace platform {
class Prompts;
}

namespace app {

inline const QString kSupportAddress = QStringLiteral("support@quillmere.example");
inline const QString kReportPrefix = QStringLiteral("Replicanto2021/08/31");

// The text of the "Application Error" box: the description, where it happened, and whom to
// tell.
QString errorReportText(const core::AppError& error);

// Shows the box (exclamation icon, OK, title "Application Error").
void showErrorReport(platform::Prompts& prompts, const core::AppError& error);

} // namespace app
