#include "core/copy_run.h"

#include "core/destination_writers.h"
#include "core/file_system.h"
#include "core/given_up_folders.h"
#include "core/history_log.h"
#include "core/paths.h"
#include "core/shared_listings.h"

#include <QFile>

#include <algorithm>
#include <chrono>
#include <vector>

namespace core {

namespace {

// An entry whose source is gone (an unmounted drive, a renamed folder) or is something that
// cannot be copied (a pipe, a device): a copy not made, said like any other.
CopyTally sourceNotCopied(const CopyEnv& env, const QString& source, const QString& target,
                          bool isFileEntry) {
    QString why =
        missingReason(source, isFileEntry ? reason::kSourceMissing : reason::kSourceFolderMissing);
    if (why.isEmpty())
        why = reason::kSourceNotFile;
    const QString name = withoutTrailingSeparators(source);
    return isFileEntry ? copyNotMade(env, name, target, false, why)
                       : copyNotMade(env, name, target, true, why);
}

// Whether a destination entry lies inside another, by their paths: then one source's file in
// the outer one may be another's in the inner one, and targets are claimed by their whole path.
bool destinationsNest(const CopyPlan& plan) {
    std::vector<QString> folders;
    folders.reserve(size_t(plan.destinationCount()));
    for (qsizetype d = 0; d < plan.destinationCount(); ++d)
        folders.push_back(joinPath(NormalizePath(plan.destination(d)), {}));
    // Sorted, the folders inside one follow it: comparing neighbours finds them all.
    std::sort(folders.begin(), folders.end());
    for (size_t i = 1; i < folders.size(); ++i)
        if (folders[i] != folders[i - 1] && folders[i].startsWith(folders[i - 1]))
            return true;
    return false;
}

} // namespace

namespace {

// One entry of the plan: a folder now (whatever its tag) goes to CopyFolder, minus one trailing
// separator; a file to CopyFileAndLog; anything else is a copy not made. Everything it needs of
// the plan is read before the first look at the disk, which may hang.
CopyTally walkRow(const CopyPlan& plan, qsizetype row, const CopyEnv& env) {
    // Source and target come from the plan itself, never by splitting the entry's text, so a
    // path that happens to contain " will be copied to " goes where it should.
    QString source = plan.source(row);
    const QString target = plan.target(row);
    const bool taggedFile = plan.kindTag(row) == kIsFile;
    const qsizetype entries = plan.size();
    const PathKind kind = pathKind(source);
    const bool isFolder = kind == PathKind::kFolder;
    if (ProgressReport* report = env.observer.progress.get()) {
        report->state = CopyProgress{};
        report->state.entry = row;
        report->state.entries = entries;
        report->state.inFolder = isFolder;
        if (!isFolder)
            report->state.name = QFile::encodeName(LastPathPart(source));
        report->changed(row == 0);
    }
    if (isFolder) {
        if (source.size() > 1 && source.endsWith(separatorOf()))
            source.chop(1);
        return CopyFolder(env, source, target);
    }
    if (kind == PathKind::kFile)
        return copyFileSeen(env, source, target);
    return sourceNotCopied(env, source, target, taggedFile);
}

} // namespace

CopyTally walkPlan(const CopyPlan& plan, const CopyEnv& outer) {
    CopyTally tally;
    // Lines that cannot be written are told once per walk, by the tally.
    CopyEnv env = outer;
    if (!env.shared.folders)
        env.shared.folders = std::make_shared<MetFolders>();
    // Only two sources can meet at one target: a plan of one source needs no claims, and keeps
    // no memory for each of its files.
    const bool nest = destinationsNest(plan);
    if (!env.shared.claims && plan.sourceCount() > 1)
        env.shared.claims = std::make_shared<TargetClaims>(!nest);
    // Names that differ only in case meet in a case-blind destination even from one folder.
    if (!env.shared.caseClaims)
        env.shared.caseClaims = std::make_shared<TargetClaims>(!nest);
    if (!env.shared.givenUp)
        env.shared.givenUp = std::make_shared<GivenUpFolders>();
    // Shared even with one destination: a writer that does not come back is counted by the
    // listing it holds.
    if (!env.shared.listings)
        env.shared.listings = std::make_shared<SharedListings>();
    env.observer.reportLogProblem = [&tally, &outer](const QString& problem) {
        if (tally.logProblem.isEmpty()) {
            tally.logProblem = problem;
            if (outer.observer.reportLogProblem)
                outer.observer.reportLogProblem(problem);
        }
    };
    // Even a single destination has a writer of its own: a stop never waits on a write that
    // does not come back.
    tally += walkByDestination(plan, env, [&plan](qsizetype row, const CopyEnv& writer) {
        return walkRow(plan, row, writer);
    });
    // One line for the files a full or vanished disk got no attempt at.
    for (const auto& [destination, skipped] : env.shared.givenUp->skipped()) {
        if (skipped.count > 0)
            logLine(env, QStringLiteral("... and %1 more not copied to %2 at %3: %4")
                             .arg(QString::number(skipped.count), escapeControls(destination),
                                  env.stamp(), skipped.why));
    }
    if (ProgressReport* report = env.observer.progress.get()) {
        report->state.entry = report->state.entries = plan.size();
        report->changed(true);
    }
    return tally;
}

CopyWalk::CopyWalk(QObject* parent)
    : QObject(parent) {
    // The walk is over when this thread has heard so, not when the worker says it: until then
    // nothing else may start, however the events fall.
    connect(
        this, &CopyWalk::walked, this,
        [this](const CopyTally& tally, quint64 walkNumber) {
            if (!running_ || walkNumber != walkNumber_)
                return; // a walk that was stopped
            wait();
            running_ = false;
            Q_EMIT finished(tally);
        },
        Qt::QueuedConnection);
}

CopyWalk::~CopyWalk() {
    stop();
}

std::optional<CopyTally> CopyWalk::stop() {
    const bool wasRunning = running_;
    cancel();
    wait();
    running_ = false;
    if (!wasRunning)
        return std::nullopt;
    return walkedTally_;
}

void CopyWalk::wait() {
    if (thread_.joinable())
        thread_.join();
}

bool CopyWalk::start(const CopyPlan& plan, CopyEnv env) {
    if (running_)
        return false;
    running_ = true;
    wait();
    cancel_ = std::make_shared<std::atomic<bool>>(false);
    env.shared.cancel = cancel_;
    env.observer.reportError = [this](const AppError& e) {
        Q_EMIT errorReported(e);
    };
    const quint64 walkNumber = ++walkNumber_;
    thread_ = std::thread([this, plan, env = std::move(env), walkNumber] {
        // Progress is worth a signal a few times a second, not once per file of a long run.
        CopyEnv walkEnv = env;
        walkEnv.observer.progress = std::make_shared<ProgressReport>(
            [this](const CopyProgress& at) { Q_EMIT progressed(at); },
            std::chrono::milliseconds(100));
        const CopyTally tally = walkPlan(plan, walkEnv);
        walkedTally_ = tally;
        Q_EMIT walked(tally, walkNumber);
    });
    return true;
}

} // namespace core
