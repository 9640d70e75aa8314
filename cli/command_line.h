#pragma once

#include <QStringList>

#include <optional>

namespace cli {

// Runs the command-line forms that need no window (--copy-now, --plan, --status, --help,
// --version) and answers the exit code; nullopt when the arguments ask for the window.
std::optional<int> runCommandLine(const QStringList& arguments);

} // namespace cli
