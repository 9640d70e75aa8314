#include "schedule/auto_copy.h"

#include "core/schedule_math.h"
#include "platform/clock.h"
#include "platform/settings.h"
#include "schedule/schedule_panel.h"
#include "schedule/status_line.h"
#include "store/keys.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace schedule {

namespace {

const QString kTurnOn = QStringLiteral("Turn On Auto Copy");
const QString kTurnOff = QStringLiteral("Turn Off Auto Copy");
const QString kNextCopy = QStringLiteral("On. Next copy will occur in: ");
const QString kOffLine = QStringLiteral("Auto Copy is Off.");
constexpr int kTickMs = 1000;
constexpr qint64 kNoteEverySeconds = 60;
constexpr std::int64_t kCatchUpDelayMs = std::int64_t(AutoCopy::kCatchUpDelaySeconds) * 1000;

QDateTime toWholeSecond(const QDateTime& t) {
    return t.addMSecs(-t.time().msec());
}

int clampToInt(double value) {
    if (value >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(value);
}

} // namespace

AutoCopy::AutoCopy(Wiring wiring, QObject* parent)
    : QObject(parent)
    , w_(std::move(wiring)) {
    connect(w_.panel.PushButton13, &QPushButton::clicked, this, &AutoCopy::PushButton13_Click);
    connect(w_.panel.Timer1, &QTimer::timeout, this, &AutoCopy::Timer1_Timer);
}

bool AutoCopy::isOn() const {
    return w_.panel.PushButton13->text() == kTurnOff;
}

void AutoCopy::setInterval(int ms) {
    interval_ = ms;
    if (ms > 0) {
        w_.panel.Timer1->start(ms);
    } else {
        w_.panel.Timer1->stop();
    }
}

void AutoCopy::showProgress(double maximum, std::optional<double> value) {
    w_.status.setScheduleBar(clampToInt(maximum),
                             value ? std::optional<int>(clampToInt(*value)) : std::nullopt);
}

void AutoCopy::PushButton13_Click() {
    core::Trap trap(w_.reportError, QStringLiteral("Form1"), QStringLiteral("PushButton13_Click"));
    QPushButton* toggle = w_.panel.PushButton13;
    if (toggle->text() == kTurnOn) {
        toggle->setText(kTurnOff);
        previousTick_ = {};
        previousElapsed_.reset();
        if (!copying_)
            setInterval(kTickMs);
        trap.run(3, [&] {
            if (w_.panel.Option1->isChecked() || w_.panel.Option2->isChecked())
                w_.panel.ScheduleSpan = double(w_.panel.SecondsUntilChosenTime());
        });
        trap.run(4, [&] {
            w_.settings.WriteSetting(store::key::kStartStopState, QStringLiteral("On"));
        });
        Q_EMIT switched(true);
    } else if (toggle->text() == kTurnOff) {
        toggle->setText(kTurnOn);
        setInterval(0);
        // A copy missed while on is not made once auto copy is off.
        catchUpAtMs_.reset();
        holdLineUntilMs_.reset();
        // A run on keeps its line (and a manual one its bar); this shows once it is over.
        w_.status.setScheduleBarIdle();
        w_.status.setScheduleLine(kOffLine);
        trap.run(5, [&] {
            w_.settings.WriteSetting(store::key::kStartStopState, QStringLiteral("Off"));
        });
        Q_EMIT switched(false);
    }
}

void AutoCopy::restoreState(core::Trap& trap) {
    trap.run(11, [&] {
        const QString state = w_.settings.ReadSetting(store::key::kStartStopState, {});
        if (state == QLatin1String("Off")) {
            w_.panel.PushButton13->setText(kTurnOn);
            w_.status.setScheduleLine(QStringLiteral("Auto Copy is Turned Off."));
            setInterval(0);
            Q_EMIT switched(false);
        } else if (state == QLatin1String("On")) {
            w_.panel.PushButton13->setText(kTurnOff);
            setInterval(kTickMs);
            // The first tick looks back to the last one before this start: a Weekly or Daily
            // moment in between passed while the program was not running.
            const QDateTime seen = m_.lastTimerSeen ? m_.lastTimerSeen() : QDateTime();
            if (seen.isValid() && seen < w_.clock.now()) {
                previousTick_ = seen;
                previousElapsed_.reset();
                fromStart_ = true;
            }
            Q_EMIT switched(true);
        }
    });
}

void AutoCopy::copySequence() {
    setInterval(0);
    copying_ = true;
    w_.doCopy([this] {
        copying_ = false;
        // Turned off while copying: stay off.
        if (isOn())
            setInterval(kTickMs);
    });
}

QDateTime AutoCopy::catchUpAt() const {
    if (!catchUpAtMs_)
        return {};
    return w_.clock.now().addMSecs(*catchUpAtMs_ - w_.clock.elapsedMs());
}

bool AutoCopy::holdingLine() const {
    return holdLineUntilMs_ && w_.clock.elapsedMs() < *holdLineUntilMs_;
}

AutoCopy::Look AutoCopy::look(bool wokeUp) {
    Look l;
    l.previous = previousTick_;
    l.now = w_.clock.now();
    const std::int64_t elapsed = w_.clock.elapsedMs();
    if (l.previous.isValid() && previousElapsed_) {
        l.stepMs = l.previous.msecsTo(l.now) - (elapsed - *previousElapsed_);
        // After a wake-up, a wall clock that ran ahead of the other one is put down to the
        // sleep: not every clock that nobody sets counts sleeps.
        if (wokeUp && l.stepMs > 0)
            l.stepMs = 0;
    }
    previousTick_ = l.now;
    previousElapsed_ = elapsed;
    clockWasSet(l);
    return l;
}

void AutoCopy::clockWasSet(const Look& l) {
    // Set back before the misses told of, when the clock had been set over them: they come
    // again and are copied then, so no catch-up waits for them and their line goes.
    if (missedOnlyBySetting_ && l.now < lastMissed_) {
        catchUpAtMs_.reset();
        holdLineUntilMs_.reset();
        if (missesToldBySetting_ > 0 && m_.missesTakenBack)
            m_.missesTakenBack(lastMissed_, missesToldBySetting_);
        missesToldBySetting_ = 0;
    }
}

void AutoCopy::noteTimer(const QDateTime& now, bool always) {
    if (!m_.timerSeen)
        return;
    if (always || !lastNoted_.isValid() || now < lastNoted_ ||
        lastNoted_.secsTo(now) >= kNoteEverySeconds) {
        lastNoted_ = now;
        m_.timerSeen(now);
    }
}

bool AutoCopy::catchUpIfDue() {
    if (!catchUpAtMs_ || w_.clock.elapsedMs() < *catchUpAtMs_ || copying_)
        return false;
    catchUpAtMs_.reset();
    holdLineUntilMs_.reset();
    copySequence();
    return true;
}

void AutoCopy::missed(const QDateTime& due, const QDateTime& now, MissedWhile why) {
    const std::int64_t elapsed = w_.clock.elapsedMs();
    QString line = QStringLiteral("The copy due at %1 ").arg(core::dueText(due, now));
    switch (why) {
    case MissedWhile::Asleep:
        line += QStringLiteral("was missed while the computer was asleep.");
        break;
    case MissedWhile::NotRunning:
        line += QStringLiteral("was missed while Replicanto was not running.");
        break;
    case MissedWhile::ClockSet:
        line += QStringLiteral("was missed because the clock was changed.");
        break;
    }
    if (!catchUpAtMs_ && !holdingLine()) {
        missedOnlyBySetting_ = true; // the first of the misses the line and a catch-up are for
        missesToldBySetting_ = 0;
    }
    missedOnlyBySetting_ = missedOnlyBySetting_ && why == MissedWhile::ClockSet;
    ++missesToldBySetting_;
    lastMissed_ = due;
    // However many moments were missed, one copy makes up for them.
    if (!catchUpAtMs_ && m_.catchUp && m_.catchUp())
        catchUpAtMs_ = elapsed + kCatchUpDelayMs;
    if (catchUpAtMs_)
        line +=
            QStringLiteral(" It will be made in %1 seconds.").arg((*catchUpAtMs_ - elapsed) / 1000);
    holdLineUntilMs_ = elapsed + kCatchUpDelayMs;
    w_.status.setScheduleLine(line);
    if (m_.missed)
        m_.missed(due, line);
}

void AutoCopy::checkDue(const Look& l) {
    const core::Calendar calendar = w_.panel.calendar();
    const QDateTime& now = l.now;
    // Without an earlier tick, or with the clock set back since, the current second is the one
    // to look at.
    const QDateTime since =
        l.previous.isValid() && l.previous < now ? l.previous : toWholeSecond(now).addMSecs(-1);
    const QDateTime due = calendar.lastDue(now);
    const bool fresh = due.isValid() && due > since && due != lastCopiedMoment_;
    if (fresh) {
        // The wall clock reached the moment by being set forward, not by time passing.
        const bool setOver = due > l.unset();
        const bool onTime = due.msecsTo(now) <= core::kOnTimeMs ||
                            (!setOver && due.msecsTo(l.unset()) <= core::kOnTimeMs);
        // One moment is dealt with once, however the ticks and the clock fall around it.
        if (onTime) {
            lastCopiedMoment_ = due;
            catchUpAtMs_.reset(); // the copy on time makes up for one missed before
            copySequence();
        } else if (setOver) {
            // The clock may come back before it: it is not dealt with, and runs then.
            missed(due, now, MissedWhile::ClockSet);
        } else {
            lastCopiedMoment_ = due;
            missed(due, now, fromStart_ ? MissedWhile::NotRunning : MissedWhile::Asleep);
        }
    }
    fromStart_ = false;
    const bool caughtUp = catchUpIfDue();
    noteTimer(now, fresh || caughtUp);
}

void AutoCopy::wokeUp() {
    if (interval_ == 0 || copying_)
        return;
    const Look l = look(true);
    if (w_.panel.Option1->isChecked() || w_.panel.Option2->isChecked())
        checkDue(l);
}

QDateTime AutoCopy::nextCopy(const QDateTime& second) const {
    const core::Calendar calendar = w_.panel.calendar();
    QDateTime next = calendar.nextDue(second);
    // A moment already dealt with, which the clock set back reaches again, does not run twice.
    if (next.isValid() && next == lastCopiedMoment_)
        return calendar.nextDue(next.addSecs(1));
    return next;
}

void AutoCopy::calendarTick(core::Trap& trap, const Look& l) {
    SchedulePanel& p = w_.panel;
    trap.run(4, [&] {
        // The countdown runs to the copy that will really run: later today, or on the next day
        // (of the week) that has one. The bar fills over the same time, from when that copy
        // became the next one.
        const QDateTime second = toWholeSecond(l.now);
        const QDateTime next = nextCopy(second);
        const std::int64_t until = second.secsTo(next);
        if (next != spanTarget_ || p.ScheduleSpan < double(until)) {
            p.ScheduleSpan = double(until);
            spanTarget_ = next;
        }
        p.ElapsedSeconds = std::int32_t(core::roundHalfEven(p.ScheduleSpan - double(until)));
        showProgress(p.ScheduleSpan, p.ElapsedSeconds);
        if (holdingLine())
            return;
        QString line = kNextCopy + core::countdownText(until);
        if (p.Option1->isChecked())
            line += QStringLiteral(" [") + p.cboWeekly->currentText() + QLatin1Char(']');
        w_.status.setScheduleLine(line);
    });
    checkDue(l);
}

void AutoCopy::Timer1_Timer() {
    core::Trap trap(w_.reportError, QStringLiteral("Form1"), QStringLiteral("Timer1_Timer"));
    SchedulePanel& p = w_.panel;
    // While a run is on, its line (and a manual run's bar) shows; the countdown goes on
    // counting behind it.
    if (interval_ == 0) {
        w_.status.setScheduleLine(kOffLine);
        return;
    }
    const Look l = look(false);
    if (p.ElapsedSeconds < std::numeric_limits<std::int32_t>::max())
        ++p.ElapsedSeconds;

    const bool weekly = p.Option1->isChecked();
    if (weekly || p.Option2->isChecked()) {
        calendarTick(trap, l);
        return;
    }
    fromStart_ = false; // Copy every looks at no moments
    const bool caughtUp = catchUpIfDue();
    noteTimer(l.now, caughtUp);
    if (!p.Option3->isChecked())
        return;

    // Fields that are not numbers get their defaults back (and are stored so).
    for (const auto& [field, fallback] :
         {std::pair{p.Text1, "0"}, std::pair{p.Text2, "0"}, std::pair{p.Text3, "5"}}) {
        if (!core::isNumber(field->text()))
            p.setField(field, QLatin1String(fallback));
    }
    p.ScheduleSpan = core::numberValue(p.Text1->text()) * 3600 +
                     core::numberValue(p.Text2->text()) * 60 + core::numberValue(p.Text3->text());
    showProgress(p.ScheduleSpan, p.ElapsedSeconds <= p.ScheduleSpan
                                     ? std::optional<double>(p.ElapsedSeconds)
                                     : std::nullopt);
    const double left = p.ScheduleSpan - p.ElapsedSeconds;
    w_.status.setScheduleLine(
        kNextCopy + core::FormatSeconds(std::int32_t(std::clamp<double>(
                        double(core::roundHalfEven(left)), std::numeric_limits<std::int32_t>::min(),
                        std::numeric_limits<std::int32_t>::max()))));
    if (p.ScheduleSpan <= p.ElapsedSeconds) {
        p.ElapsedSeconds = 0;
        if (!caughtUp) // a catch-up copy that has just started is this copy too
            copySequence();
    }
}

} // namespace schedule
