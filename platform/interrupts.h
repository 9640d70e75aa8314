#pragma once

#include <QString>

#include <atomic>

namespace platform {

// A program that works without a window and is asked from outside to stop: Ctrl+C, a closed
// terminal, a logout or a shutdown (SIGINT, SIGHUP, SIGTERM on Linux; the console's control
// events on Windows). Once catchInterrupts() has run, such a request no longer ends the
// program: it sets interruptRequested(), which the work reads and stops at, and the program
// ends in its own time. A second request while it stops does not end it either.
void catchInterrupts();

// Set once a request to stop has come. It lives as long as the program.
const std::atomic<bool>& interruptRequested();

// What asked last, in words ("Interrupt", "Terminated"); empty while nothing has.
QString interruptName();

// The exit status a shell gives a program that such a request ended (128 plus the signal's
// number on Linux); 0 while nothing has asked.
int interruptExitCode();

} // namespace platform
