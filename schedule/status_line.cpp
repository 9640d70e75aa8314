#include "schedule/status_line.h"

#include <QGroupBox>
#include <QProgressBar>

#include <algorithm>

namespace schedule {

namespace {

const QString kIdleBar = QStringLiteral("Progress Bar");

} // namespace

StatusLine::StatusLine(QGroupBox* frame, QProgressBar* bar, QObject* parent)
    : QObject(parent)
    , frame_(frame)
    , bar_(bar)
    , scheduleLine_(frame->title()) {
    scheduleBar_ = {bar->minimum(), bar->maximum(), bar->value(), bar->format()};
}

void StatusLine::manualRunBegan(const QString& line) {
    manual_ = Run{line, scheduleBar_};
    show();
}

void StatusLine::setManualLine(const QString& line) {
    if (manual_) {
        manual_->line = line;
        show();
    }
}

void StatusLine::setManualBar(int value, int maximum, const QString& text) {
    if (manual_) {
        manual_->bar = {0, maximum, value, text.isEmpty() ? manual_->bar.format : text};
        show();
    }
}

void StatusLine::setManualBarIdle() {
    if (manual_) {
        manual_->bar = {scheduleBar_.minimum, scheduleBar_.maximum, 0, kIdleBar};
        show();
    }
}

void StatusLine::manualRunEnded() {
    manual_.reset();
    show();
}

void StatusLine::autoRunBegan(const QString& line) {
    automatic_ = line;
    show();
}

void StatusLine::setAutoLine(const QString& line) {
    if (automatic_) {
        automatic_ = line;
        show();
    }
}

void StatusLine::autoRunEnded() {
    automatic_.reset();
    show();
}

void StatusLine::setScheduleLine(const QString& line) {
    scheduleLine_ = line;
    show();
}

void StatusLine::setScheduleBar(int maximum, std::optional<int> value) {
    // A span of zero or below (today's time has passed, a period of 0) shows an empty bar.
    // Never the range 0..0: that is Qt's busy bar, and once a style has started its animation,
    // no later range stops it, so an idle window would keep repainting.
    if (maximum <= 0) {
        scheduleBar_.minimum = 0;
        scheduleBar_.maximum = 1;
        scheduleBar_.value = 0;
    } else {
        scheduleBar_.minimum = 0;
        scheduleBar_.maximum = maximum;
        if (value)
            scheduleBar_.value = std::clamp(*value, 0, maximum);
    }
    show();
}

void StatusLine::setScheduleBarIdle() {
    scheduleBar_.value = 0;
    scheduleBar_.format = kIdleBar;
    show();
}

void StatusLine::show() {
    const QString line = manual_ ? manual_->line : automatic_ ? *automatic_ : scheduleLine_;
    if (frame_->title() != line) {
        // Only the strip above the frame's contents, where the title is, is drawn again: the
        // whole frame would draw the bar inside it, and its border, every second of a countdown.
        const bool held = frame_->testAttribute(Qt::WA_UpdatesDisabled);
        frame_->setAttribute(Qt::WA_UpdatesDisabled, true);
        frame_->setTitle(line);
        frame_->setAttribute(Qt::WA_UpdatesDisabled, held);
        frame_->update(0, 0, frame_->width(), std::max(1, frame_->contentsRect().top()));
        Q_EMIT lineShown(line);
    }
    const Bar& bar = manual_ ? manual_->bar : scheduleBar_;
    if (bar_->minimum() != bar.minimum || bar_->maximum() != bar.maximum)
        bar_->setRange(bar.minimum, bar.maximum);
    if (bar_->value() != bar.value)
        bar_->setValue(bar.value);
    if (bar_->format() != bar.format)
        bar_->setFormat(bar.format);
}

} // namespace schedule
