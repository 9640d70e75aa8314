/*
 * Shows the run record's short text in a label in the status frame and in the tray tooltip. It
 * rereads the record every minute and whenever its folder changes. A command-line run that did not
 * go well brings one tray notice, each such run told once by its end time. Writes to the record
 * report through written(), which tells the teller once until a write works again; each write is
 * followed by a refresh.
 */
#include "app/last_run_line.h"

#include "core/app_identity.h"
#include "core/state_folder.h"
#include "desktop/tray_icon.h"
#include "platform/clock.h"
#include "platform/file_calls.h"
#include "store/run_notice.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>

namespace app {

LastRunLine::LastRunLine(QGroupBox* statusFrame, desktop::TrayIcon& tray,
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
    // Once a minute, so that relative wording in the short text moves on with the clock even when
    // nothing writes the record.
    refresh_.start(60 * 1000);
    // A run from cron or a shell writes the record too: the window tells of it at once.
    toldEnd_ = file_.read().ended;
    QString problem;
    if (const int folder = core::openStateFolder(&problem); folder >= 0)
        platform::files::close(folder); // made, private, so that there is a folder to watch
    // The folder is watched rather than the file, since the record is replaced; opening the state
    // folder first makes sure there is a folder to watch.
    watch_.addPath(QFileInfo(file_.path()).path());
    connect(&watch_, &QFileSystemWatcher::directoryChanged, this, [this] {
        const store::RunRecord record = file_.read();
        show(record);
        tellOfCommandLineRun(record);
    });
}

void LastRunLine::tellOfCommandLineRun(const store::RunRecord& record) {
    // Only a command-line run that has ended, is newer than the last one told, and did not go well
    // gets past here.
    if (record.how != store::RunRecord::How::CommandLine || !record.ended.isValid() ||
        record.ended == toldEnd_ || record.wentWell())
        return;
    toldEnd_ = record.ended;
    tray_.showNotice(store::copyNowTroubleLines(record).join(QLatin1Char('\n')), core::kProductName,
                     store::failedRuns(record));
}

void LastRunLine::refresh() {
    show(file_.read());
}

void LastRunLine::show(const store::RunRecord& record) {
    const QString text = record.shortText(clock_.now());
    label_->setText(text);
    label_->setToolTip(text);
    label_->setVisible(!text.isEmpty());
    tray_.setTip(text.isEmpty() ? core::kProductName
                                : core::kProductName + QLatin1Char('\n') + text);
    // A notice of copies not made is old news once later runs have made them.
    if (store::goneWellSince(record, tray_.noticeAbout()))
        tray_.closeNotice();
}

void LastRunLine::showNotice(const QString& text) {
    tray_.showNotice(text, core::kProductName, failed());
}

std::map<QString, QDateTime> LastRunLine::failed() const {
    return store::failedRuns(file_.read());
}

QStringList LastRunLine::behindLines(const QString& except) const {
    return file_.read().behindLines(clock_.now(), except);
}

void LastRunLine::runRecorded(const QString& problem) {
    written(problem);
    refresh();
}

void LastRunLine::tellByLogOnly() {
    // From here on a failed write goes only to the warning log, replacing whatever setTell gave.
    tell_ = [](const QString& text) {
        qWarning("%s", qPrintable(text));
    };
}

void LastRunLine::recordMissed(const QDateTime& due) {
    written(file_.recordMissed(due));
    refresh();
}

void LastRunLine::takeBackMisses(const QDateTime& due, int count) {
    written(file_.takeBackMisses(due, count));
    refresh();
}

void LastRunLine::written(const QString& problem) {
    // A write that works rearms the telling, so the next failure is told again.
    if (problem.isEmpty()) {
        told_ = false;
        return;
    }
    // With no teller set, failures are dropped silently and told_ stays false.
    if (told_ || !tell_)
        return;
    told_ = true;
    tell_(QStringLiteral("The record of the last run could not be written, so replicanto "
                         "--status cannot tell of this run.\n\n") +
          problem);
}

} // namespace app
