#pragma once

#include <QString>

#include <optional>

namespace app {

// Exit codes of the command line.
enum ExitCode { kAllDone = 0, kNotAllDone = 1, kUsageError = 2, kNothingToDo = 3 };

// The stored lists gave nothing to copy (missing or unreadable store, no source, no
// destination), with the reason to print.
struct NothingToDo {
    QString why;
};

// One line on stderr, in the local encoding.
void printErr(const QString& text);

// Prints the plan of the stored lists, one entry per line. Throws NothingToDo.
int printPlan();

struct CopyNowOptions {
    bool progress = false; // one line on stderr that follows the run
    // Copy only changed files: the stored choice unless given here.
    std::optional<bool> onlyChanged;
};

// One copy run over the stored lists, without a window. Throws NothingToDo.
int copyNow(const CopyNowOptions& options);

} // namespace app
