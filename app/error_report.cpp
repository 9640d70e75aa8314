#include "app/error_report.h"

#include "platform/prompts.h"

namespace app {

QString errorReportText(const core::AppError& error) {
    const QString prefix = error.prefix.isEmpty() ? kReportPrefix : error.prefix;
    return error.description + QLatin1Char('\n') + QLatin1String("in ") + prefix +
           QLatin1Char('.') + error.module + QLatin1Char('.') + error.procedure +
           QLatin1String(" at line ") + QString::number(error.line) + QLatin1String("\n\n") +
           QLatin1String("Please email screenshot of this message to ") + kSupportAddress;
}

void showErrorReport(platform::Prompts& prompts, const core::AppError& error) {
    prompts.message(errorReportText(error), QStringLiteral("Application Error"),
                    platform::MessageIcon::Exclamation);
}

} // namespace app
