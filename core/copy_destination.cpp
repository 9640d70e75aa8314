/*
 * Works out whether a folder can take a copy and on what terms. openDestination and insideOf place
 * the folder within the run's open destination. destinationProblem checks it from the destination
 * and its disk down to the entry itself. meetFolder learns its file system's traits once and
 * caches them, and keepTo and nameProblem turn those traits into limits on sizes, times and names.
 * controlFor builds each copy's control from the run's options and observer.
 */
#include "core/copy_destination.h"

#include "core/destination_disks.h"
#include "core/file_system.h"
#include "core/paths.h"
#include "core/temp_names.h"

#include <QFile>

#include <cerrno>
#include <limits>

namespace core {

DestinationFolder* openDestination(const CopyEnv& env, const QString& folder) {
    DestinationFolder* open = env.writer.destination.get();
    // A plain prefix test on the paths; a destination that could not be opened (fd below 0) never
    // matches, so callers fall back to whole paths.
    return open && open->fd() >= 0 && folder.startsWith(open->path()) ? open : nullptr;
}

QByteArray insideOf(const DestinationFolder& open, const QString& folder) {
    // Example: open path "/dst/" and folder "/dst/a/b/" give "a/b"; the destination itself gives
    // an empty result.
    return QFile::encodeName(withoutTrailingSeparators(folder.mid(open.path().size())));
}

QString removedReason(const DestinationFolder& open) {
    return removedDuringCopy(withoutTrailingSeparators(open.path()));
}

QString destinationProblem(const QString& folder, const CopyEnv* env) {
    DestinationFolder* open = env ? openDestination(*env, folder) : nullptr;
    // The checks go from widest to narrowest: the open destination gone, then a problem its disk
    // reports, then the entry itself.
    if (open && !open->stillThere(true))
        return removedReason(*open);
    if (env && env->shared.disks) {
        if (QString problem = env->shared.disks->problem(folder, open ? open->fd() : -1);
            !problem.isEmpty())
            return problem;
    }
    if (open) {
        const QByteArray inside = insideOf(*open, folder);
        platform::files::Status st;
        // An empty inside is the destination itself, so there is no entry to stat.
        if (inside.isEmpty())
            return {};
        if (platform::files::statusAt(open->fd(), inside.constData(), &st, true) != 0)
            return errno == ENOENT ? reason::kDestinationMissing : systemMessage(errno);
        return st.isFolder() ? QString() : reason::kDestinationNotFolder;
    }
    if (IsExistingFolder(folder))
        return {};
    if (folder.isEmpty())
        return reason::kDestinationMissing;
    // chopped(1) drops the trailing separator before the path is searched for what is missing;
    // when nothing is found missing, the path exists but is not a folder.
    const QString why = missingReason(folder.chopped(1), reason::kDestinationMissing);
    return why.isEmpty() ? reason::kDestinationNotFolder : why;
}

FileSystemTraits meetFolder(const CopyEnv& env, const QByteArray& folder, int fd) {
    if (folder.isEmpty())
        return {};
    if (env.shared.folders) {
        // The cache means leftovers are swept and the file system learnt only once per folder; a
        // failed open still caches default traits.
        if (const auto known = env.shared.folders->find(folder); known != env.shared.folders->end())
            return known->second;
    }
    FileSystemTraits traits;
    if (fd >= 0) {
        sweepLeftovers(fd, env.options.routes.locks);
        traits = learnFileSystem(fd);
    } else {
        sweepLeftovers(folder, env.options.routes.locks);
        namespace files = platform::files;
        if (const int opened =
                files::openAt(files::kHere, folder.constData(), files::kPathOnly | files::kFolder);
            opened >= 0) {
            traits = learnFileSystem(opened);
            files::close(opened);
        }
    }
    if (env.shared.folders)
        env.shared.folders->emplace(folder, traits);
    return traits;
}

void keepTo(CopyControl& control, const FileSystemTraits& traits) {
    control.timeSlackNs = traits.timePrecisionNs > 1 ? traits.timePrecisionNs : 0;
    control.largestFile = traits.largestFile;
    // The guard keeps largestFile + 1 from overflowing; with no size limit, tooLarge is left as it
    // was.
    if (traits.largestFile < std::numeric_limits<qint64>::max())
        control.tooLarge = sizeRefusal(traits, traits.largestFile + 1);
}

QString nameProblem(const CopyEnv& env, const FileSystemTraits& traits, const QByteArray& target,
                    const QByteArray& key, const QString& path, const QByteArray& name,
                    QString* holder) {
    if (QString why = nameRefusal(traits, target); !why.isEmpty())
        return why;
    // Claims are made only on a case-blind file system; an empty holder means no other source
    // holds this folded key.
    if (!traits.caseBlind || !env.shared.caseClaims)
        return {};
    *holder = env.shared.caseClaims->claim(caseFolded(key), path, name);
    if (holder->isEmpty())
        return {};
    return caseTwinReason(*holder, name.isEmpty() ? path : QFile::decodeName(name));
}

CopyControl controlFor(const CopyEnv& env) {
    CopyControl control;
    control.cancel = env.shared.cancel.get();
    control.onlyChanged = env.options.onlyChanged;
    control.routes = env.options.routes;
    control.beforeChunk = env.options.beforeChunk;
    if (ProgressReport* report = env.observer.progress.get())
        control.progressed = [report](qint64 done, qint64 size) {
            report->state.bytesDone = done;
            report->state.bytes = size;
            report->changed();
        };
    return control;
}

} // namespace core
