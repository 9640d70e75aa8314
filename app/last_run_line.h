#pragma once

#include "store/run_record.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

#include <functional>
#include <map>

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
// tray icon's tooltip, and says once when the record could not be written. Runs write the record
// themselves (store::RecordedRun); the schedule's missed copies go to it through here.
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
    // Shows a notice that tells of the destinations the record has behind (as the notice of a
    // copy on connect does): once runs have gone well for them all, it is taken down.
    void showNotice(const QString& text);

    // Who hears that the record could not be written: once, until a write works again.
    void setTell(std::function<void(const QString&)> tell) { tell_ = std::move(tell); }
    // A write to the record answered `problem` (empty: it was written).
    void written(const QString& problem);
    // A run wrote the record: said once if it could not, and shown.
    void runRecorded(const QString& problem);
    // The window is going: a record that cannot be written from now on is only logged.
    void tellByLogOnly();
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
    // Shows `record`, read just before.
    void show(const store::RunRecord& record);
    // Each destination the record has behind, with the start of the run that failed there.
    std::map<QString, QDateTime> failed() const;

    QTimer refresh_;           // "today" becomes "yesterday"; another program may write the record
    QFileSystemWatcher watch_; // the record's folder: a record is replaced, never changed
    QDateTime toldEnd_;        // of the command-line run told of last
    std::function<void(const QString&)> tell_;
    bool told_ = false;
};

} // namespace app
