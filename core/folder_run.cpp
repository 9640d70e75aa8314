/*
 * Copies the files of one folder into a target folder. The constructor works out the claim keys,
 * opens the source and target folders and learns the target's file-system traits. copyAll then
 * walks a listing, skips "~" names and hands each file to copyOne. copyOne checks for cancelling,
 * a given-up folder, a vanished destination, links, claims and name problems before it prepares a
 * copy; pending copies go to one shared CopyBatch, whose results come back through done.
 * folderLine reads the tally, the tried count and the notes left by copyAll.
 */
#include "core/folder_run.h"

#include "core/given_up_folders.h"
#include "core/history_log.h"
#include "core/paths.h"

#include <QFile>
#include <QLocale>

namespace core {

namespace {

// copyAll and filesTried share this test, so the progress total matches the files actually
// attempted.
bool leftAlone(QByteArrayView name) {
    return name.startsWith('~');
}

} // namespace

QByteArray sourceFolderRaw(const QString& source) {
    return QFile::encodeName(joinPath(NormalizePath(source), {}));
}

// For the names "a.txt", "~a.tmp" and "b" this gives 2.
qint64 filesTried(const FolderListing& entries) {
    qint64 files = 0;
    for (std::size_t i = 0; i < entries.size(); ++i)
        files += leftAlone(entries.name(i)) ? 0 : 1;
    return files;
}

// Members are initialized in declaration order: open is set before into, which opens inside it
// when present and by the raw path otherwise. claimKey and caseKey stay empty without their claim
// sets.
FolderRun::FolderRun(const CopyEnv& e, const QString& src, const QByteArray& sourceFolderRaw,
                     const QString& target)
    : env(e)
    , source(src)
    , targetFolder(target)
    , destination(withoutTrailingSeparators(target))
    , targetFolderRaw(QFile::encodeName(target))
    , claimKey(e.shared.claims ? e.shared.claims->keyOf(targetFolderRaw, e.writer.claimRoot)
                               : QByteArray())
    , caseKey(e.shared.caseClaims ? e.shared.caseClaims->keyOf(targetFolderRaw, e.writer.claimRoot)
                                  : QByteArray())
    , open(openDestination(e, target))
    , from(sourceFolderRaw)
    , into(open ? OpenFolder(*open, insideOf(*open, target)) : OpenFolder(targetFolderRaw))
    , control(controlFor(e)) {
    // This overrides whatever controlFor set, for every file of this folder. meetFolder needs the
    // opened target's fd, and keepTo adapts control to the traits it returns, so these three lines
    // keep this order.
    control.noFollow = true;
    traits = meetFolder(env, targetFolderRaw, into.fd());
    keepTo(control, traits);
}

QString FolderRun::fileSource(const QByteArray& name) const {
    return joinPath(source, readableName(name));
}

void FolderRun::fileNotCopied(const QByteArray& name, const QString& why, const QString& holder,
                              const QString& kind) {
    // A cancel is kept as the folder's failure rather than tallied per file.
    if (why == reason::kCancelled) {
        failure = why; // said once, by the folder line
        return;
    }
    // With no holder, the reason goes through noteFailure for the destination; a holder's reason
    // is passed on as given.
    tally += copyNotMade(env, fileSource(name), targetFolder + readableName(name), false,
                         holder.isEmpty() ? noteFailure(env, destination, why) : why, holder, kind);
}

QString FolderRun::claimHolder(const QByteArray& name) const {
    return env.shared.claims ? env.shared.claims->claim(claimKey + name, source, name) : QString();
}

// This is the batch's callback. Every noted copy is counted in withNotes, but only the first note
// is kept, because the post-increment sees 0 just once.
void FolderRun::done(const QByteArray& name, const CopyOutcome& outcome) {
    if (!outcome.copied)
        return fileNotCopied(name, outcome.reason);
    ++tally.copied;
    if (!outcome.note.isEmpty() && withNotes++ == 0)
        firstNote = outcome.note;
}

void FolderRun::showFile(const QByteArray& name) {
    if (!env.observer.progress)
        return;
    // copyOne increments tried before calling here, so the first file shows as index 0 and
    // changed(true) fires only for it.
    env.observer.progress->state.file = tried - 1;
    env.observer.progress->state.bytesDone = env.observer.progress->state.bytes = 0;
    env.observer.progress->state.name = name;
    env.observer.progress->changed(tried == 1); // a folder's first file shows at once
}

void FolderRun::copyAll(const FolderListing& entries) {
    CopyBatch batch(
        into.folderFd(), into.prefix(), control,
        [this](const QByteArray& name, const CopyOutcome& outcome) { done(name, outcome); });
    if (env.observer.progress)
        env.observer.progress->state.files = filesTried(entries);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (leftAlone(entries.name(i)))
            continue;
        // Only a cancel returns false, so the loop stops there and nowhere else.
        if (!copyOne(batch, entries.name(i).toByteArray(), entries.isLink(i)))
            break;
    }
    // The flush still runs after a stop, so copies already held are finished and reported through
    // done.
    batch.flush();
}

bool FolderRun::copyOne(CopyBatch& batch, const QByteArray& name, bool link) {
    // Cancelling is checked before tried grows, so a stopped file is not counted as tried.
    if (cancelled(env.shared.cancel.get())) {
        failure = reason::kCancelled;
        return false;
    }
    ++tried;
    showFile(name);
    // Files in a given-up folder are counted without an attempt, and the loop goes on so each
    // later file is counted too.
    if (env.shared.givenUp && env.shared.givenUp->isGivenUp(destination)) {
        tally += notTriedInGivenUp(env, destination);
        return true;
    }
    if (open && !open->stillThere()) {
        fileNotCopied(name, removedReason(*open));
        return true;
    }
    if (link) {
        fileNotCopied(name, reason::kSymbolicLink);
        return true;
    }
    if (const QString holder = claimHolder(name); !holder.isEmpty()) {
        fileNotCopied(name, sameNameReason(holder), holder);
        return true;
    }
    QString twin;
    if (const QString why = nameProblem(env, traits, name, caseKey + name, source, name, &twin);
        !why.isEmpty()) {
        fileNotCopied(name, why, twin, kCaseTwinKind);
        return true;
    }
    PreparedCopy prepared = prepareCopy(from.file(name), into.file(name), control);
    // Only one retry is made; if room still lacks, the second outcome's reason is reported below.
    if (lacksRoom(prepared.outcome)) {
        // The copies held back for a shared flush take room beside their old targets: once
        // those are replaced, and from then on one at a time, a refresh fits where each file
        // does.
        batch.makeRoom();
        prepared = prepareCopy(from.file(name), into.file(name), control);
    }
    // A pending copy waits for the batch's flush, an unchanged file is only counted, and anything
    // else is a failure.
    if (prepared.pending)
        batch.add(name, std::move(prepared.pending));
    else if (prepared.outcome.unchanged)
        ++tally.unchanged;
    else
        fileNotCopied(name, prepared.outcome.reason);
    return true;
}

QString FolderRun::folderLine(const QString& folderName) const {
    const QLocale& l = env.options.locale;
    QStringList said;
    // Any failure wins, for example "3 of 120 files not copied", with tried counting given-up and
    // refused files as well.
    if (tally.failed > 0)
        return folderPartlyCopiedLine(folderName, withoutTrailingSeparators(targetFolder),
                                      env.stamp(),
                                      QStringLiteral("%1 of %2 files not copied")
                                          .arg(l.toString(tally.failed), l.toString(tried)));
    if (env.options.onlyChanged && tally.copied == 0)
        return {}; // a folder where nothing changed gets no line
    if (env.options.onlyChanged)
        said << QStringLiteral("%1 of %2 files changed")
                    .arg(l.toString(tally.copied), l.toString(tried));
    if (withNotes > 0)
        said << QStringLiteral("%1 files copied without all their attributes (%2)")
                    .arg(l.toString(withNotes), firstNote);
    // For example, with onlyChanged, 5 copied of 40 tried and 2 noted: the copied line, then ": 5
    // of 40 files changed; 2 files copied without all their attributes (first note)".
    QString line = folderCopiedLine(folderName, env.stamp());
    if (!said.isEmpty())
        line += QLatin1String(": ") + said.join(QLatin1String("; "));
    return line;
}

} // namespace core
