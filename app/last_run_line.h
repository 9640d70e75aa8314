#pragma once

#include "app/copy_runs.h"
#include "store/run_record.h"

#include <QObject>
#include <QTimer>

class QGroupBox;
class QLabel;

namespace desktop {
class cSysTray;
}
namespace platform {
class Clock;
}

namespace app {

// Keeps the last run in sight: records every run of the window (and every missed scheduled
// copy) in the run record, and shows what it says under the status line and in the tray
// icon's tooltip.
class LastRunLine : public QObject {
    Q_OBJECT

public:
    // Puts its line under the progress bar of the status frame.
    LastRunLine(QGroupBox* statusFrame, desktop::cSysTray& tray, const platform::Clock& clock,
                store::RunRecordFile file = store::RunRecordFile(), QObject* parent = nullptr);

    QLabel* label() const { return label_; }
    const store::RunRecordFile& file() const { return file_; }

    // Shows the record as it stands (it may have been written by a command-line run too).
    void refresh();
    void runFinished(const CopyRuns::RunEnd& end);
    void copyMissed(const QDateTime& due);
    void timerSeen(const QDateTime& when);
    QDateTime lastTimerSeen() const;

private:
    QLabel* label_;
    desktop::cSysTray& tray_;
    const platform::Clock& clock_;
    store::RunRecordFile file_;
    QTimer refresh_; // "today" becomes "yesterday"; another program may write the record
};

} // namespace app
