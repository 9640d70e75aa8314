#include "platform/interrupts.h"

#include <csignal>
#include <cstring>

namespace platform {

namespace {

// Set from a signal handler: only lock-free atomics and sig_atomic_t belong there.
std::atomic<bool> requested{false};
volatile std::sig_atomic_t requestSignal = 0;

void onSignal(int sig) {
    requestSignal = sig;
    requested.store(true);
}

} // namespace

void catchInterrupts() {
    static_assert(std::atomic<bool>::is_always_lock_free);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no restart: a long system call ends early and the work looks again
    for (const int sig : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(sig, &action, nullptr);
}

const std::atomic<bool>& interruptRequested() {
    return requested;
}

QString interruptName() {
    const int sig = requestSignal;
    return sig == 0 ? QString() : QString::fromLocal8Bit(::strsignal(sig));
}

int interruptExitCode() {
    const int sig = requestSignal;
    return sig == 0 ? 0 : 128 + sig;
}

} // namespace platform
