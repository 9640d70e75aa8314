#pragma once

#include "core/copier.h"
#include "core/copy_plan.h"

#include <functional>

namespace core {

// Walks a plan with one writer (a thread) per destination entry (up to sixteen; past that they
// share), each taking the rows of its
// destination in plan order, so a run takes as long as its slowest destination rather than the
// sum of all, and a slow or failing destination never holds up another. The sources are read
// through the page cache, once from the disk however many destinations take them. History
// lines are written one at a time; lines of one destination keep plan order. `walkRow` copies
// one row under the environment it is given; the tallies of all writers are added up.
CopyTally
walkByDestination(const CopyPlan& plan, const CopyEnv& env,
                  const std::function<CopyTally(qsizetype row, const CopyEnv& env)>& walkRow);

} // namespace core
