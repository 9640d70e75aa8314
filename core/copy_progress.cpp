/*
 * Turns a copy run's counters into a fraction and a status line, and passes them to a callback no
 * more often than an interval allows: the run fills ProgressReport::state, then calls changed().
 */
#include "core/copy_progress.h"

#include "core/history_log.h"

#include <QFile>
#include <QLocale>

#include <algorithm>

namespace core {

double CopyProgress::fraction() const {
    if (entries <= 0)
        return 0;
    double inFile = bytes > 0 ? std::clamp(double(bytesDone) / double(bytes), 0.0, 1.0) : 0.0;
    // Example: entry 1 of 4, file 3 of 10, half its bytes done gives (3 + 0.5) / 10 = 0.35, then
    // (1 + 0.35) / 4 = 0.3375.
    const double inEntry = (double(file) + inFile) / double(std::max<qint64>(files, 1));
    return std::clamp((double(entry) + std::min(inEntry, 1.0)) / double(entries), 0.0, 1.0);
}

QString CopyProgress::text() const {
    const QLocale locale;
    const qint64 at = inFolder ? file + 1 : entry + 1;
    const qint64 of = inFolder ? files : entries;
    return QStringLiteral("Copying %1 of %2: %3")
        .arg(locale.toString(std::min(at, of)), locale.toString(of),
             escapeControls(readableName(name)));
}

ProgressReport::ProgressReport(std::function<void(const CopyProgress&)> report,
                               std::chrono::milliseconds every)
    : every_(every) {
    if (report)
        report_ = [report = std::move(report)](const CopyProgress& at, bool) {
            report(at);
        };
}

// An interval of zero lets every change through.
ProgressReport::ProgressReport(std::function<void(const CopyProgress&, bool forced)> relay)
    : report_(std::move(relay))
    , every_(0) {}

void ProgressReport::changed(bool force) {
    const auto now = std::chrono::steady_clock::now();
    if (!force && now - last_ < every_)
        return;
    last_ = now;
    if (report_)
        report_(state, force);
}

} // namespace core
