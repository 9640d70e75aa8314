#include "core/copier.h"

#include "core/file_system.h"
#include "core/history_log.h"
#include "core/paths.h"
#include "core/temp_names.h"
#include "platform/clock.h"

#include <QFile>

#include <algorithm>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace core {

namespace {

bool isBlank(const QString& text) {
    return text.trimmed().isEmpty();
}

// A folder that a folder copy reads from or writes into, opened once so that each file is
// found relative to it. Where it cannot be opened, whole paths let each file fail with its own
// reason.
class OpenFolder {
public:
    int fd() const { return fd_; }

    explicit OpenFolder(QByteArray path)
        : path_(std::move(path))
        , fd_(path_.isEmpty() ? -1 : ::open(path_.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {}
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;
    ~OpenFolder() {
        if (fd_ >= 0)
            ::close(fd_);
    }

    FileRef file(const QByteArray& name) const {
        return fd_ >= 0 ? FileRef{fd_, name} : FileRef{AT_FDCWD, path_ + name};
    }

private:
    QByteArray path_;
    int fd_;
};

// Step numbers of CopyFolder, as its error reports name them.
enum CopyFolderLine { kListFiles = 10 };

// Why nothing can be copied into this folder; empty when it is an existing folder.
QString destinationProblem(const QString& folder) {
    if (IsExistingFolder(folder))
        return {};
    const bool somethingElse = !folder.isEmpty() && PathExists(folder.chopped(1));
    return somethingElse ? reason::kDestinationNotFolder : reason::kDestinationMissing;
}

// The first time a run copies into a folder, what killed runs left there goes, and the folder's
// time precision is learnt (it matters only to the only-changed check). `fd` is the folder
// opened, or -1.
qint64 meetFolder(const CopyEnv& env, const QByteArray& folder, int fd = -1) {
    if (folder.isEmpty())
        return 0;
    if (env.folders) {
        if (const auto known = env.folders->find(folder); known != env.folders->end())
            return known->second;
    }
    sweepLeftovers(folder);
    const qint64 slack = env.onlyChanged ? modificationTimeSlack(fd, folder) : 0;
    if (env.folders)
        env.folders->emplace(folder, slack);
    return slack;
}

// The cancel flag, and the bytes of each chunk for whoever watches the run.
CopyControl controlFor(const CopyEnv& env) {
    CopyControl control;
    control.cancel = env.cancel;
    control.onlyChanged = env.onlyChanged;
    if (ProgressReport* report = env.progress.get())
        control.progressed = [report](qint64 done, qint64 size) {
            report->state.bytesDone = done;
            report->state.bytes = size;
            report->changed();
        };
    return control;
}

} // namespace

void logLine(const CopyEnv& env, const QString& line) {
    try {
        AppendHistoryLine(env.historyLogPath, line);
    } catch (const AppException& e) {
        if (env.reportLogProblem)
            env.reportLogProblem(e.description());
    }
}

QString CopyEnv::stamp() const {
    return generalDateTime(clock ? clock->now() : QDateTime::currentDateTime(), locale);
}

CopyOutcome CopyOneFile(const QString& source, const QString& target, const CopyControl& control) {
    if (isBlank(source) || isBlank(target))
        return CopyOutcome{false, reason::kEmptyPath, false};
    const QString s = NormalizePath(source);
    const QString t = NormalizePath(target);
    if (!IsExistingFile(s))
        return CopyOutcome{false,
                           IsExistingFolder(s) || PathExists(s) ? reason::kSourceNotFile
                                                                : reason::kSourceMissing,
                           false};
    const QString problem = destinationProblem(PathFolderPart(t));
    if (!problem.isEmpty())
        return CopyOutcome{false, problem, false};
    return copyFileReplacing(QFile::encodeName(s), QFile::encodeName(t), control);
}

CopyTally CopyFileAndLog(const CopyEnv& env, const QString& source, const QString& target) {
    CopyControl control = controlFor(env);
    control.timeSlackNs = meetFolder(env, QFile::encodeName(PathFolderPart(NormalizePath(target))));
    const CopyOutcome outcome = CopyOneFile(source, target, control);
    if (outcome.unchanged)
        return CopyTally{0, 0, 1, {}};
    if (!outcome.copied && env.reportFailure)
        env.reportFailure(source, outcome.reason);
    logLine(env, outcome.copied ? fileCopiedLine(source, env.stamp())
                                : fileNotCopiedLine(source, env.stamp(), outcome.reason));
    return outcome.copied ? CopyTally{1, 0, 0, {}} : CopyTally{0, 1, 0, {}};
}

CopyTally CopyFolder(const CopyEnv& env, const QString& source, const QString& target) {
    if (!IsExistingFolder(source))
        return CopyFileAndLog(env, source, target);

    // The folder line names the folder without a trailing separator.
    const QString folderName = withoutTrailingSeparators(source);
    auto folderNotCopied = [&](const QString& why) {
        if (env.reportFailure)
            env.reportFailure(folderName, why);
        logLine(env, folderNotCopiedLine(folderName, env.stamp(), why));
        return CopyTally{0, 1, 0, {}};
    };

    // With no folder to copy into, one line says so rather than one per file.
    const QString targetFolder = joinPath(NormalizePath(target), {});
    if (const QString problem = destinationProblem(targetFolder); !problem.isEmpty())
        return folderNotCopied(problem);

    Trap trap(env.reportError, QStringLiteral("Copy"), QStringLiteral("CopyFolder"));
    CopyTally tally;
    // Names travel as raw bytes from the listing to the copy, so a name that is not valid in
    // the local encoding is still copied.
    const QByteArray sourceFolderRaw = QFile::encodeName(joinPath(NormalizePath(source), {}));
    const QByteArray targetFolderRaw = QFile::encodeName(targetFolder);

    QString folderFailure;
    std::optional<std::vector<QByteArray>> names;
    trap.run(kListFiles, [&] {
        int error = 0;
        names = regularFileNames(sourceFolderRaw, &error);
        if (!names) {
            folderFailure = systemMessage(error);
            throw AppException(
                QStringLiteral("Cannot read the folder %1: %2").arg(source, folderFailure));
        }
    });
    const OpenFolder from(sourceFolderRaw);
    const OpenFolder into(targetFolderRaw);
    if (!names)
        names.emplace();
    qint64 tried = 0;
    CopyControl control = controlFor(env);
    control.timeSlackNs = meetFolder(env, targetFolderRaw, into.fd());
    // Counted as the loop below copies: "~" names are never copied, so never counted.
    if (env.progress)
        env.progress->state.files = qint64(std::count_if(
            names->begin(), names->end(), [](const QByteArray& n) { return !n.startsWith('~'); }));
    for (const QByteArray& name : *names) {
        if (name.startsWith('~'))
            continue; // temporary files of editors, and our own
        if (cancelled(env.cancel)) {
            folderFailure = reason::kCancelled;
            break;
        }
        ++tried;
        if (env.progress) {
            env.progress->state.file = tried - 1;
            env.progress->state.bytesDone = env.progress->state.bytes = 0;
            env.progress->state.name = name;
            env.progress->changed(tried == 1); // a folder's first file shows at once
        }
        const CopyOutcome outcome = copyFileReplacing(from.file(name), into.file(name), control);
        if (outcome.copied || outcome.unchanged) {
            ++(outcome.copied ? tally.copied : tally.unchanged);
            continue;
        }
        ++tally.failed;
        const QString failedSource = joinPath(source, QFile::decodeName(name));
        if (env.reportFailure)
            env.reportFailure(failedSource, outcome.reason);
        logLine(env, fileNotCopiedLine(failedSource, env.stamp(), outcome.reason));
    }

    if (!folderFailure.isEmpty())
        tally += folderNotCopied(folderFailure);
    else if (tally.failed > 0)
        logLine(env, folderPartlyCopiedLine(
                         folderName, env.stamp(),
                         QStringLiteral("%1 of %2 files not copied")
                             .arg(env.locale.toString(tally.failed), env.locale.toString(tried))));
    else if (!env.onlyChanged)
        logLine(env, folderCopiedLine(folderName, env.stamp()));
    else if (tally.copied > 0) // a folder where nothing changed gets no line
        logLine(env, folderCopiedLine(folderName, env.stamp()) + QLatin1String(": ") +
                         QStringLiteral("%1 of %2 files changed")
                             .arg(env.locale.toString(tally.copied), env.locale.toString(tried)));
    return tally;
}

} // namespace core
