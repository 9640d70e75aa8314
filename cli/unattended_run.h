#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace cli {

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
    // Copy politely (nice 10, idle I/O class), as the window's automatic copies do.
    bool nice = false;
    // Called before each chunk of data a copy moves (core::CopyOptions::beforeChunk).
    std::function<void()> beforeChunk;
    // Once stopped, how long the run waits for a destination that does not come back.
    std::chrono::milliseconds stopWait = std::chrono::seconds(5);
};

// Prints the record of the last run, a run under way or one that did not finish, and the Weekly
// or Daily copy that fell due while Replicanto was not running when one did, and answers 0 when
// the last run made every copy and no scheduled copy was missed or did not run since, 1 when
// not, when a later run did not finish (its process ended before it did) or when the record
// cannot be read, 3 when no run is recorded (and none did). A run under way leaves the answer to
// the run before it.
int printStatus();

// One copy run over the stored lists, without a window, recorded as under way while it runs.
// A run whose record could not be written answers 1, as --status cannot tell of it. Throws
// NothingToDo.
int copyNow(const CopyNowOptions& options);

} // namespace cli
