#pragma once

#include "app/copy_runs.h"
#include "store/run_record.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

#include <functional>

class QGroupBox;
class QLabel;

namespace desktop {
class TrayIcon;
}
namespace platform {
class Clock;
}

namespace app {

// Keeps the last run in sight: shows what the run record says under the status line and in the
// tray icon's tooltip. The window's runs go to the record through it: each is recorded as under
// way when it starts, holding the lock that shows it alive, and replaced by its end.
class LastRunLine : public QObject {
    Q_OBJECT

public:
    // Puts its line under the progress bar of the status frame.
    LastRunLine(QGroupBox* statusFrame, desktop::TrayIcon& tray, const platform::Clock& clock,
                store::RunRecordFile file = store::RunRecordFile(), QObject* parent = nullptr);

    QLabel* label() const { return label_; }
    const store::RunRecordFile& file() const { return file_; }

    // Shows the record as it stands (it may have been written by a command-line run too).
    void refresh();
    // The recorded destinations but `except` whose last copy failed, none having gone well since.
    QStringList behindLines(const QString& except) const;

    // Who hears that the record could not be written: once, until a write works again.
    void setTell(std::function<void(const QString&)> tell) { tell_ = std::move(tell); }
    // A window run began: recorded as under way until runEnded().
    void runBegan(store::RunRecord::How how, const QDateTime& started);
    // A window run ended, or was cut short by closing the window: recorded, and shown.
    void runEnded(const store::RunRecord& run);
    // A write to the record answered `problem` (empty: it was written).
    void written(const QString& problem);
    // How a window run ended.
    void recordRun(const CopyRuns::RunEnd& end);
    // The run a closing window stopped, if any: a record that cannot be written is only logged,
    // the window being gone.
    void recordStoppedRun(const std::optional<CopyRuns::RunEnd>& end);
    // A scheduled copy was missed, or misses were taken back: recorded, and shown.
    void recordMissed(const QDateTime& due);
    void takeBackMisses(const QDateTime& due, int count);

private:
    QLabel* label_;
    desktop::TrayIcon& tray_;
    const platform::Clock& clock_;
    store::RunRecordFile file_;
    // A command-line run that did not go well is told by a notice, once.
    void tellOfCommandLineRun(const store::RunRecord& record);

    QTimer refresh_;           // "today" becomes "yesterday"; another program may write the record
    QFileSystemWatcher watch_; // the record's folder: a record is replaced, never changed
    QDateTime toldEnd_;        // of the command-line run told of last
    store::RunHold hold_;      // of the window's run under way
    std::function<void(const QString&)> tell_;
    bool told_ = false;
};

} // namespace app
