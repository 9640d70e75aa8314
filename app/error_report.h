#pragma once

#include "core/app_error.h"
#include "core/app_identity.h"

namespace platform {
class Prompts;
}

namespace app {

// Shows the "Application Error" box (exclamation icon, OK) with core::errorReportText.
void showErrorReport(platform::Prompts& prompts, const core::AppError& error);

} // namespace app
