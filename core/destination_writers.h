#pragma once

#include "core/copier.h"
#include "core/copy_plan.h"

#include <functional>

namespace core {

// Copies one row of the plan under the environment it is given.
using RowWalker = std::function<CopyTally(qsizetype row, const CopyEnv& env)>;

// Walks a plan with writers (threads, up to sixteen) that take the destination entries one by
// one from a shared queue and copy the rows of each in plan order, so a run takes as long as
// its slowest destination rather than the sum of all, and a slow, failing or stuck destination
// ties up one writer and holds up no other. The sources are read through the page cache, once
// from the disk however many destinations take them. History lines are written one at a time;
// lines of one destination keep plan order. The tallies of all writers are added up.
//
// Once env.shared.cancel is set, the walk waits env.options.stopWait at most: a writer that has not
// come back by then (a write into a hung share) is left behind, muted, and the rows of its
// destination from the one it was on count as not copied, with one line. `walkRow` must not touch
// the plan after its first blocking call: a writer left behind may come back after the plan is
// gone.
CopyTally walkByDestination(const CopyPlan& plan, const CopyEnv& env, const RowWalker& walkRow);

} // namespace core
