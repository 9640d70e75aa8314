#pragma once

#include "core/copier.h"
#include "core/copy_batch.h"
#include "core/copy_destination.h"
#include "core/folder_listing.h"

#include <QByteArray>
#include <QString>

namespace core {

// The entries of a listing that a folder copy tries: all but "~" names, which are temporary
// files of editors and our own.
qint64 filesTried(const FolderListing& entries);

// A source folder as a folder copy reads it, and its listing is shared by: its raw bytes,
// ending with a separator.
QByteArray sourceFolderRaw(const QString& source);

// The files of one folder copy: each is prepared on its own, and their flushes are shared by
// batches before any of them takes its target's place.
struct FolderRun {
    const CopyEnv& env;
    const QString& source;
    QString targetFolder; // ends with a separator
    QString destination;  // the folder as the tally names it
    QByteArray targetFolderRaw;
    QByteArray claimKey;     // what the claims' keys of its files begin with
    QByteArray caseKey;      // the same for the case-blind claims
    DestinationFolder* open; // the run's destination, where this copy goes into it
    OpenFolder from;
    OpenFolder into;
    CopyControl control;
    FileSystemTraits traits;
    CopyTally tally;
    qint64 tried = 0;
    qint64 withNotes = 0;
    QString firstNote;
    QString failure; // why the folder as a whole was not copied (a stop)

    FolderRun(const CopyEnv& e, const QString& src, const QByteArray& sourceFolderRaw,
              const QString& target);

    void copyAll(const FolderListing& entries);
    // The history line of the folder once copied, or none.
    QString folderLine(const QString& folderName) const;

private:
    QString fileSource(const QByteArray& name) const;
    void fileNotCopied(const QByteArray& name, const QString& why, const QString& holder = {},
                       const QString& kind = kSameNameKind);
    // Empty when this file may have its target; otherwise the source that has it.
    QString claimHolder(const QByteArray& name) const;
    void done(const QByteArray& name, const CopyOutcome& outcome);
    void showFile(const QByteArray& name);
    // False once the run is stopped.
    bool copyOne(CopyBatch& batch, const QByteArray& name, bool link);
};

} // namespace core
