/*
 * Lets a test program start itself again as a child that does one named work. startChild spawns
 * /proc/self/exe with the marker and the work's name, and runChildWork, called first in main(),
 * spots that marker and runs the matching work. The parent then either waits with waitChild, which
 * kills a child that outlives its deadline, or talks with it over inherited pipes: the child calls
 * tellAndHold to say it is ready and block until released, and the parent calls readByte to hear
 * it. Environment changes and a redirected standard error reach the child through posix_spawn.
 */
#include "tests/support/child_process.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace testing {

namespace {

// The first argument of a test program started for a child work; the work's name follows.
constexpr char kMarker[] = "--child-work";

// Pointers into `strings`, ended by a null, as exec wants them.
std::vector<char*> pointersTo(QList<QByteArray>& strings) {
    // The pointers point into the buffers of `strings`, so they are valid only while that list
    // lives unchanged.
    std::vector<char*> pointers;
    for (QByteArray& s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Copies this process's environment, drops each entry whose name a change sets, then appends the
// changes: PATH=/bin with the change {PATH, /opt} ends as PATH=/opt, once and last. An entry
// without '=' has indexOf -1, and left(-1) makes the whole entry its name.
QList<QByteArray> environmentWith(const QList<QPair<QByteArray, QByteArray>>& changes) {
    QList<QByteArray> entries;
    for (char** e = environ; *e; ++e) {
        const QByteArray entry(*e);
        const QByteArray name = entry.left(entry.indexOf('='));
        const bool changed = std::any_of(changes.begin(), changes.end(),
                                         [&](const auto& change) { return change.first == name; });
        if (!changed)
            entries << entry;
    }
    for (const auto& [name, value] : changes)
        entries << name + '=' + value;
    return entries;
}

} // namespace

std::optional<int> runChildWork(int argc, char** argv, std::span<const ChildWork> works) {
    // argv[1] must be the marker and argv[2] the work's name; anything else is an ordinary test
    // run, and nullopt lets main() go on to the Qt tests.
    if (argc < 3 || std::strcmp(argv[1], kMarker) != 0)
        return std::nullopt;
    // A child left behind by a failed or killed check would hold the test's pipes (and ctest's
    // output) open for good: it goes with the test.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // A parent that ended before the death signal was set would never send it; a parent id of 1
    // means the child was already reparented, so it exits instead of running orphaned.
    if (::getppid() == 1)
        return 127;
    QStringList args;
    for (int i = 3; i < argc; ++i)
        args << QFile::decodeName(argv[i]);
    for (const ChildWork& work : works) {
        if (std::strcmp(work.name, argv[2]) == 0)
            return work.run(args);
    }
    // An unknown name ends the child with 127, the same code as an orphan, so the waiting check
    // sees a failure.
    qWarning("no child work named %s", argv[2]);
    return 127;
}

pid_t startChild(const char* name, const QStringList& args, const ChildOptions& options) {
    // The program started for a work is this one: /proc/self/exe names it whatever the cwd.
    QList<QByteArray> arguments{"/proc/self/exe", kMarker, name};
    for (const QString& arg : args)
        arguments << QFile::encodeName(arg);
    // These lists must outlive posix_spawn, because argv and envp below point into their buffers.
    QList<QByteArray> environment = environmentWith(options.environment);
    const std::vector<char*> argv = pointersTo(arguments);
    const std::vector<char*> envp = pointersTo(environment);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray stderrFile = QFile::encodeName(options.stderrFile);
    // With an empty stderrFile the child shares this process's standard error; otherwise the file
    // is opened in the child, truncated, or created with mode 0600.
    if (!stderrFile.isEmpty())
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderrFile.constData(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t child = -1;
    // posix_spawn answers an error number instead of setting errno, hence strerror(error).
    const int error = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        qWarning("cannot start the child work %s: %s", name, std::strerror(error));
        return -1;
    }
    return child;
}

// Polls with WNOHANG every 2 ms rather than blocking, so the deadline can be checked. A child
// killed by SIGTERM (15) gives 128 + 15 = 143.
int waitChild(pid_t child, std::chrono::milliseconds within) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    int status = 0;
    for (;;) {
        const pid_t waited = ::waitpid(child, &status, WNOHANG);
        if (waited == child)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        // EINTR only retries; any other error, such as no such child, gives -1.
        if (waited < 0 && errno != EINTR)
            return -1;
        if (std::chrono::steady_clock::now() >= deadline) {
            qWarning("child %d did not end within %lld ms: killed", int(child),
                     static_cast<long long>(within.count()));
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

std::optional<char> readByte(int fd, std::chrono::milliseconds within) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    for (;;) {
        // The time left is worked out again each round, so a retry after EINTR or an early wake-up
        // never stretches the total wait.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            qWarning("no word on the pipe within %lld ms", static_cast<long long>(within.count()));
            return std::nullopt;
        }
        pollfd in{fd, POLLIN, 0};
        const int ready = ::poll(&in, 1, int(left.count()));
        if (ready < 0 && errno != EINTR)
            return std::nullopt;
        // A result of 0 is poll's timeout; the next round then finds no time left and gives up.
        if (ready <= 0)
            continue;
        char byte = 0;
        const ssize_t n = ::read(fd, &byte, 1);
        if (n == 1)
            return byte;
        // A read of 0 is end of file: every writer has closed its end.
        if (n == 0 || errno != EINTR) {
            qWarning("the pipe's writer went without a word");
            return std::nullopt;
        }
    }
}

void tellAndHold(int tellFd, int holdFd) {
    sigset_t held;
    sigemptyset(&held);
    for (const int sig : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&held, sig);
    sigset_t before;
    ::pthread_sigmask(SIG_BLOCK, &held, &before);
    // `during` is the old mask without these three, so ppoll admits them and keeps everything else
    // as it was.
    sigset_t during = before;
    for (const int sig : {SIGINT, SIGTERM, SIGHUP})
        sigdelset(&during, sig);
    const char word = 1;
    [[maybe_unused]] const ssize_t told = ::write(tellFd, &word, 1);
    // A timeout as well, so that no lost wake-up can hold the wait for good.
    const timespec slice{0, 100'000'000};
    for (;;) {
        pollfd in{holdFd, POLLIN, 0};
        // Only a ready descriptor ends the loop (a byte, or the writer gone); a handled signal
        // (-1) or the timeout (0) goes round again.
        if (::ppoll(&in, 1, &slice, &during) > 0)
            break;
    }
    char byte = 0;
    // Consumes the release byte before the old mask comes back.
    [[maybe_unused]] const ssize_t n = ::read(holdFd, &byte, 1);
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

int runInChild(const char* name, const QStringList& args, const ChildOptions& options) {
    const pid_t child = startChild(name, args, options);
    // A failed start skips the wait, and waitChild uses its default kChildWait.
    return child < 0 ? -1 : waitChild(child);
}

} // namespace testing
