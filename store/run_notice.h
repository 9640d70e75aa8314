#pragma once

#include "store/run_record.h"

#include <QStringList>

namespace store {

// What a notice says of a run of `replicanto --copy-now` that did not go well, alike whether the
// command tells of it itself or the window does: from the run's record (the run's own, or the
// stored record of the last run), that it did not make every copy, what went wrong, then each
// destination it failed in and why, a handful at most. Empty for a run that went well.
QStringList copyNowTroubleLines(const RunRecord& run);

// The failures a notice of the record tells of: each destination behind, with the start of the
// run that failed there.
std::map<QString, QDateTime> failedRuns(const RunRecord& record);

// Whether, by `record`, a run that began after each of `failures` went well for its destination:
// a notice of them is old news. Never for an empty `failures`, a record that cannot be read, or
// a destination the record does not have.
bool goneWellSince(const RunRecord& record, const std::map<QString, QDateTime>& failures);

} // namespace store
