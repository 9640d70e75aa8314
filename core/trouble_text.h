#pragma once

#include "core/copier.h"

#include <QStringList>

namespace core {

// What went wrong in a run, a sentence each: copies not made (unless left out), lost history
// lines. Empty for a run that went well.
QStringList troubleLines(const CopyTally& tally, bool withFailures = true);
// The same from a run's counts: `failed` copies not made, `logProblem` the lines lost.
QStringList troubleLines(qint64 failed, const QString& logProblem, bool withFailures = true);

// What went wrong, a line per destination folder and reason
// ("/media/usb/backup: destination folder missing, 12 copies"), a handful at most.
QStringList troublesByDestination(const CopyTally& tally);

} // namespace core
