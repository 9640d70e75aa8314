#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>
#include <span>

#include <sys/types.h>

// Children are started by posix_spawn and spoken to through pipes and signals: Linux only. On
// Windows a suite's checks that need a child skip, and its main() runs the checks alone.
#ifndef _WIN32

namespace testing {

// Work a check runs in a process of its own (as another user, under a file-size limit, to be
// killed halfway) is done by the test program started again, not by a forked copy of it. A
// forked copy of a process with threads holds only the thread that forked: a lock another thread
// held at that moment (in malloc, in Qt, in the race detector) stays taken for good, so the C
// library and ThreadSanitizer allow little more than exec in such a child. A program started
// afresh has one thread and a clean state.
//
// A test program lists its works by name and lets runChildWork() look first in its main():
//
//     const testing::ChildWork kWorks[] = {{"copy-as-nobody", copyAsNobody}};
//     TESTING_MAIN_WITH_CHILD_WORKS(TestCopier, kWorks)
//
// A work gets its arguments as strings (paths, descriptor numbers of inherited pipes) and
// answers the child's exit code.
struct ChildWork {
    const char* name;
    int (*run)(const QStringList& args);
};

// When this process was started for one of `works`, runs it and answers its exit code.
std::optional<int> runChildWork(int argc, char** argv, std::span<const ChildWork> works);

struct ChildOptions {
    // Set (or replaced) in the child's environment; the rest is this process's own.
    QList<QPair<QByteArray, QByteArray>> environment;
    // Where the child's standard error goes, made anew; empty leaves it this process's.
    QString stderrFile;
};

// Starts this test program again to run the work `name` with `args`; answers the child's
// process id, or -1 when it could not be started. Descriptors not marked close-on-exec (as
// pipe() makes them) are open in the child under the same numbers. The child is killed when
// this process ends (unless its work has changed its user).
pid_t startChild(const char* name, const QStringList& args = {}, const ChildOptions& options = {});

// How long a test waits on a child, for a word on a pipe or for its end, before it gives up: far
// beyond what any child work takes on a loaded machine under a sanitizer, far below the time a
// test function may take.
inline constexpr std::chrono::milliseconds kChildWait{60'000};

// Waits for a child to end: its exit code, 128 + the signal that ended it (as a shell says),
// or -1 when it cannot be waited for. A child still running after `within` is killed, and -1
// answered with a warning: a stuck child fails its check instead of hanging the suite.
int waitChild(pid_t child, std::chrono::milliseconds within = kChildWait);

// Reads one byte from the pipe `fd`, waiting at most `within`: nothing when the writer closed
// its end (a child that ended) or the time ran out, each said in a warning.
std::optional<char> readByte(int fd, std::chrono::milliseconds within = kChildWait);

// For a child work that waits for the test's signals: says on the pipe `tellFd` that it waits,
// then waits until a byte comes on the pipe `holdFd` (taken) or its writer goes. SIGINT, SIGTERM
// and SIGHUP reach this thread only inside that wait, a ppoll() that lets them in: there
// ThreadSanitizer runs the handler at once, while a signal that lands in its own code is put off
// to a later call and was seen never to run at all.
void tellAndHold(int tellFd, int holdFd);

// Starts a work and waits for it.
int runInChild(const char* name, const QStringList& args = {}, const ChildOptions& options = {});

} // namespace testing

// A Qt Test main() that runs a child work first when the program was started for one.
#define TESTING_MAIN_WITH_CHILD_WORKS(TestObject, works)                                           \
    int main(int argc, char* argv[]) {                                                             \
        if (const std::optional<int> code = testing::runChildWork(argc, argv, works))              \
            return *code;                                                                          \
        TestObject test;                                                                           \
        return QTest::qExec(&test, argc, argv);                                                    \
    }

#else

#define TESTING_MAIN_WITH_CHILD_WORKS(TestObject, works)                                           \
    int main(int argc, char* argv[]) {                                                             \
        TestObject test;                                                                           \
        return QTest::qExec(&test, argc, argv);                                                    \
    }

#endif
