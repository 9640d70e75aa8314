#pragma once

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

// Keeps the last run in sight: shows what the run record says under the status line and in the
// tray icon's tooltip. It writes nothing.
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

private:
    QLabel* label_;
    desktop::cSysTray& tray_;
    const platform::Clock& clock_;
    store::RunRecordFile file_;
    QTimer refresh_; // "today" becomes "yesterday"; another program may write the record
};

} // namespace app
