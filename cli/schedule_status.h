#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace platform {
class Settings;
} // namespace platform

namespace store {
struct RunRecord;
class ScheduleSettings;
} // namespace store

namespace cli {

// The line --status adds when the latest Weekly or Daily copy the stored settings ask for fell
// due while Replicanto was not running, so that it did not run: "the copy due at 15:27 did not
// run: Replicanto was not running". Nothing when auto copy is off, "Copy every" is chosen or no
// time is stored, when a run started at or after that moment, or when the window has already
// recorded it as missed (the record's own line says so then).
std::optional<QString> scheduledCopyNotRun(const platform::Settings& settings,
                                           const store::RunRecord& record, const QDateTime& now);
// The same of a stored schedule already read.
std::optional<QString> scheduledCopyNotRun(const store::ScheduleSettings& schedule,
                                           const store::RunRecord& record, const QDateTime& now);

} // namespace cli
