/*
 * Shows an error's report text in an exclamation box titled "Application Error".
 */
#include "app/error_report.h"

#include "platform/prompts.h"

namespace app {

void showErrorReport(platform::Prompts& prompts, const core::AppError& error) {
    prompts.message(core::errorReportText(error), QStringLiteral("Application Error"),
                    platform::MessageIcon::Exclamation);
}

} // namespace app
