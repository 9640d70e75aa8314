/*
 * Turns SIGTERM, SIGHUP and SIGINT into calls of onRequest on the event loop. The handler only
 * writes a byte into one end of a socket pair; a QSocketNotifier on the other end reads it and
 * runs the callback.
 */
#include "platform/termination.h"

#include <QObject>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int) {
    const char byte = 1;
    // Only async-signal-safe work here: the request is answered from the event loop.
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[0], &byte, 1);
}

} // namespace

void onTerminationRequest(QObject* context, std::function<void()> onRequest) {
    // If the pair cannot be made, no handler is installed and the signals keep their default
    // action.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context,
                     [onRequest = std::move(onRequest)] {
                         char byte = 0;
                         // Each activation takes one byte, so a second signal leaves a byte that
                         // fires the notifier again.
                         [[maybe_unused]] const ssize_t n = ::read(signalPipe[1], &byte, 1);
                         onRequest();
                     });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART resumes system calls the signal interrupted instead of failing them with EINTR.
    action.sa_flags = SA_RESTART;
    for (const int sig : {SIGTERM, SIGHUP, SIGINT})
        ::sigaction(sig, &action, nullptr);
}

} // namespace platform
