/*
 * Turns the process arguments into one of the windowless runs and its exit code. runCommandLine
 * parses them against the flags held in Options, checks that exactly one action was asked for and
 * that the copy-only flags come with --copy-now, then prints the version or help, or hands over to
 * printStatus, printPlan or copyNow. Every usage problem goes through usageError. Failures thrown
 * by the plan or the copy are turned into the nothing-to-copy or not-all-done codes.
 */
#include "cli/command_line.h"

#include "cli/unattended_run.h"
#include "core/app_error.h"

#include <QByteArray>
#include <QCommandLineParser>

#include <cstdio>

namespace cli {

namespace {

// Appended after the parser's own help text by --help; it is written out as bytes, exactly as it
// stands.
const char* const kMore =
    "\n"
    "Without arguments the window opens; while it is open, another start brings it\n"
    "forward.\n"
    "\n"
    "Exit codes:\n"
    "  0  every planned copy was made and logged (--plan: the plan was printed)\n"
    "  1  a copy was not made, a history line or the record of the run could not be\n"
    "     written (--plan: the plan could not be written)\n"
    "  2  the arguments were not understood\n"
    "  3  nothing to copy: the settings store is missing, cannot be read, or holds no\n"
    "     source or no destination\n"
    "  128+N  stopped by signal N (SIGINT, SIGTERM, SIGHUP): the file being written was\n"
    "     removed and the run said so in the history log\n"
    "\n"
    "--status answers 0 when the last run made every copy and no scheduled copy was\n"
    "missed since, 1 when not, when a later run did not finish (it was killed or the\n"
    "power went), when the record cannot be read, or when a Weekly or Daily copy fell\n"
    "due with auto copy on and did not run because Replicanto was not running, 3 when\n"
    "no run is recorded. A run under way is told of and leaves the answer to the run\n"
    "before it.\n"
    "\n"
    "Files:\n"
    "  settings     $XDG_CONFIG_HOME/Quillmere/Replicanto.conf (default ~/.config)\n"
    "  history log  $TEMP/Replicanto.txt when TEMP is set, else\n"
    "               $XDG_STATE_HOME/Quillmere/Replicanto.txt (default ~/.local/state)\n"
    "  last run     $XDG_STATE_HOME/Quillmere/Replicanto-last-run\n";

// Built anew on each call; each flag is kept as an object so that parser.isSet can be asked about
// the same option that was added.
struct Options {
    QCommandLineOption copyNow{QStringLiteral("copy-now"),
                               QStringLiteral("Copy every source into every destination of the "
                                              "stored lists, once, without a window. Each copy "
                                              "not made is named on stderr, then a summary.")};
    QCommandLineOption plan{QStringLiteral("plan"),
                            QStringLiteral("Print the copy plan of the stored lists.")};
    QCommandLineOption progress{QStringLiteral("progress"),
                                QStringLiteral("With --copy-now: a line on stderr that follows "
                                               "the run.")};
    QCommandLineOption onlyChanged{QStringLiteral("only-changed"),
                                   QStringLiteral("With --copy-now: copy only files whose "
                                                  "target differs in size or modification time, "
                                                  "whatever the window's choice.")};
    QCommandLineOption status{QStringLiteral("status"),
                              QStringLiteral("Print what the last copy run did (window, "
                                             "automatic or --copy-now) and whether a scheduled "
                                             "copy was missed since or did not run because "
                                             "Replicanto was not running.")};
    QCommandLineOption nice{QStringLiteral("nice"),
                            QStringLiteral("With --copy-now: copy at low priority (nice 10, idle "
                                           "I/O class), as the window's automatic copies do.")};
    QCommandLineOption all{QStringLiteral("all"),
                           QStringLiteral("With --copy-now: copy every file, whatever the "
                                          "window's choice.")};
};

// Every usage error ends the same way: what was wrong, the usage, exit 2.
int usageError(const QString& what) {
    printErr(QStringLiteral("replicanto: ") + what);
    // Hand-written rather than taken from the parser; it shows which flags are alternatives and
    // which go with --copy-now.
    printErr(QStringLiteral("Usage: replicanto [--copy-now [--progress] [--nice] [--only-changed | "
                            "--all] | --plan | --status | --help | --version]; see replicanto "
                            "--help."));
    return kUsageError;
}

} // namespace

std::optional<int> runCommandLine(const QStringList& arguments) {
    // The first argument is the program name, as QCommandLineParser expects, so a size below two
    // means no flags were given and the window should open.
    if (arguments.size() < 2)
        return std::nullopt;
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Copies chosen files and folders into several destination folders, on "
                       "demand or on a schedule."));
    const Options o;
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    // Help and version were already added by the parser itself; the order in this list is the
    // order the help text shows.
    parser.addOptions({o.copyNow, o.plan, o.status, o.progress, o.nice, o.onlyChanged, o.all});
    // The parser would print and exit with 1 on its own; the exit codes here are ours.
    if (!parser.parse(arguments))
        return usageError(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return usageError(
            QStringLiteral("unexpected argument: %1").arg(parser.positionalArguments().first()));
    const bool copyNow = parser.isSet(o.copyNow);
    const bool plan = parser.isSet(o.plan);
    const bool status = parser.isSet(o.status);
    // --help-all, which the parser also offers, counts as help so that it passes the one-action
    // check.
    const bool showHelp = parser.isSet(help) || parser.isSet(QStringLiteral("help-all"));
    // For example, "--copy-now --plan" counts 2 and "--progress" alone counts 0; both end in usage
    // errors with different messages.
    const int actions =
        int(copyNow) + int(plan) + int(status) + int(showHelp) + int(parser.isSet(version));
    if (actions != 1)
        return usageError(actions == 0 ? QStringLiteral("nothing to do was given")
                                       : QStringLiteral("give one of --copy-now, "
                                                        "--plan, --status, --help, --version"));
    // Checked after the action count, so a lone --nice reports that nothing was given to do, while
    // "--plan --nice" reports "--nice goes with --copy-now".
    for (const QCommandLineOption* withCopy : {&o.progress, &o.nice, &o.onlyChanged, &o.all})
        if (parser.isSet(*withCopy) && !copyNow)
            return usageError(
                QStringLiteral("--%1 goes with --copy-now").arg(withCopy->names().first()));
    // Reached only with --copy-now, since the loop above has already rejected these flags without
    // it.
    if (parser.isSet(o.onlyChanged) && parser.isSet(o.all))
        return usageError(QStringLiteral("give --only-changed or --all, not both"));

    if (parser.isSet(version)) {
        std::printf("Replicanto %s\n", REPLICANTO_VERSION);
        return kAllDone;
    }
    if (showHelp) {
        // Converted to the local encoding first, then kMore is appended to those bytes.
        const QByteArray text = parser.helpText().toLocal8Bit() + kMore;
        std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
        return kAllDone;
    }
    // Runs outside the try below, so whatever exit code it gives is passed on unchanged.
    if (status)
        return printStatus(); // reads the record and the store only: no lock, no display
    try {
        CopyNowOptions options;
        options.progress = parser.isSet(o.progress);
        options.nice = parser.isSet(o.nice);
        // Overridden only when one of the two flags is given: --only-changed sets true and --all
        // sets false. Otherwise the flag keeps the value CopyNowOptions starts with.
        if (parser.isSet(o.onlyChanged) || parser.isSet(o.all))
            options.onlyChanged = parser.isSet(o.onlyChanged);
        // Both calls sit inside the try, so their exceptions end up as the exit codes below rather
        // than escaping to the caller.
        return plan ? printPlan() : cli::copyNow(options);
    } catch (const NothingToDo& nothing) {
        printErr(QStringLiteral("replicanto: nothing to copy: %1").arg(nothing.why));
        return kNothingToDo;
    } catch (const core::AppException& e) {
        printErr(QStringLiteral("replicanto: ") + e.description());
        return kNotAllDone;
    }
}

} // namespace cli
