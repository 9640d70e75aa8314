#include "app/last_run_line.h"

#include "core/app_identity.h"
#include "desktop/c_sys_tray.h"
#include "platform/clock.h"

#include <QGroupBox>
#include <QLabel>
#include <QLayout>

namespace app {

LastRunLine::LastRunLine(QGroupBox* statusFrame, desktop::cSysTray& tray,
                         const platform::Clock& clock, store::RunRecordFile file, QObject* parent)
    : QObject(parent)
    , label_(new QLabel(statusFrame))
    , tray_(tray)
    , clock_(clock)
    , file_(std::move(file)) {
    label_->setObjectName(QStringLiteral("LastRun"));
    label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label_->hide();
    if (QLayout* layout = statusFrame->layout())
        layout->addWidget(label_);
    connect(&refresh_, &QTimer::timeout, this, &LastRunLine::refresh);
    refresh_.start(60 * 1000);
}

void LastRunLine::refresh() {
    const QString text = file_.read().shortText(clock_.now());
    label_->setText(text);
    label_->setToolTip(text);
    label_->setVisible(!text.isEmpty());
    tray_.setTrayTip(text.isEmpty() ? core::kProductName
                                    : core::kProductName + QLatin1Char('\n') + text);
}

void LastRunLine::runFinished(const CopyRuns::RunEnd& end) {
    // A run with nothing to copy made no backup and settles nothing.
    if (end.emptyPlan)
        return;
    const store::RunRecord run = store::RunRecord::ofRun(
        end.automatic ? store::RunRecord::How::Automatic : store::RunRecord::How::Window,
        end.started, end.ended, end.tally, end.stopped);
    file_.update([&](store::RunRecord& r) { r.recordRun(run); });
    refresh();
}

void LastRunLine::copyMissed(const QDateTime& due) {
    file_.update([&](store::RunRecord& r) {
        r.missedDue = due;
        ++r.missedCount;
    });
    refresh();
}

void LastRunLine::timerSeen(const QDateTime& when) {
    file_.update([&](store::RunRecord& r) { r.timerSeen = when; });
}

QDateTime LastRunLine::lastTimerSeen() const {
    return file_.read().timerSeen;
}

} // namespace app
