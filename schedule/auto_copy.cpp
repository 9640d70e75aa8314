/*
 * Runs the auto-copy toggle and a one-second panel timer that feeds core::Scheduler, then carries
 * out what each look at the clock returns. The timer's interval doubles as the state: 1000 ms
 * while auto copy runs, and 0 (timer stopped) while it is off or a copy runs. A copy's completion
 * callback restarts the timer only if auto copy is still on. Ticks, wake-ups and start-up each get
 * a Look from the scheduler, which act turns into the countdown, the miss lines, the copy and the
 * timer's recorded moment. Changes to the stored schedule's kind or time restart the scheduler's
 * countdown.
 */
#include "schedule/auto_copy.h"

#include "core/schedule_math.h"
#include "platform/clock.h"
#include "schedule/schedule_panel.h"
#include "schedule/status_line.h"
#include "store/schedule_settings.h"

#include <QPushButton>
#include <QTimer>

#include <limits>

namespace schedule {

namespace {

using Field = store::ScheduleSettings::Field;

const QString kNextCopy = QStringLiteral("On. Next copy will occur in: ");
const QString kOffLine = QStringLiteral("Auto Copy is Off.");
constexpr int kTickMs = 1000;

// Saturates instead of converting out of range: 3e9 gives 2147483647. Fractions truncate toward
// zero, so 2.7 gives 2.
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
    , w_(std::move(wiring))
    , scheduler_(w_.clock, [&schedule = w_.schedule] { return schedule.schedule(); }) {
    connect(w_.panel.autoCopyButton, &QPushButton::clicked, this, &AutoCopy::onAutoCopyToggled);
    connect(w_.panel.timer, &QTimer::timeout, this, &AutoCopy::onTimerTick);
    // A choice of the schedule restarts the countdown; a new time restarts a Daily one.
    connect(&w_.schedule, &store::ScheduleSettings::changed, this, [this](Field field) {
        if (field == Field::Kind)
            scheduler_.scheduleChosen();
        else if (field == Field::Time)
            scheduler_.timeChosen();
    });
}

bool AutoCopy::isOn() const {
    return w_.schedule.autoCopyOn();
}

// interval_ is the state that onTimerTick and wokeUp test: 0 means the timer is stopped.
void AutoCopy::setInterval(int ms) {
    interval_ = ms;
    if (ms > 0) {
        w_.panel.timer->start(ms);
    } else {
        w_.panel.timer->stop();
    }
}

void AutoCopy::showProgress(double maximum, std::optional<double> value) {
    w_.status.setScheduleBar(clampToInt(maximum),
                             value ? std::optional<int>(clampToInt(*value)) : std::nullopt);
}

void AutoCopy::onAutoCopyToggled() {
    core::Trap trap(w_.reportError, QStringLiteral("Form1"), QStringLiteral("PushButton13_Click"));
    // isOn reads the stored setting, so this branch follows what is stored, not the button's look.
    if (!isOn()) {
        trap.run(4, [&] { w_.schedule.setAutoCopy(true); });
        scheduler_.start();
        // While a copy runs the timer stays stopped; copySequence's callback restarts it.
        if (!copying_)
            setInterval(kTickMs);
        Q_EMIT switched(true);
    } else {
        trap.run(5, [&] { w_.schedule.setAutoCopy(false); });
        setInterval(0);
        scheduler_.stop();
        // A run on keeps its line (and a manual one its bar); this shows once it is over.
        w_.status.setScheduleBarIdle();
        w_.status.setScheduleLine(kOffLine);
        Q_EMIT switched(false);
    }
}

void AutoCopy::restoreState(core::Trap& trap) {
    trap.run(11, [&] {
        const std::optional<bool> on = w_.schedule.restoreAutoCopy();
        // An empty answer from the store changes nothing: no interval, no line and no signal.
        if (!on)
            return;
        if (!*on) {
            w_.status.setScheduleLine(QStringLiteral("Auto Copy is Turned Off."));
            setInterval(0);
            Q_EMIT switched(false);
            return;
        }
        setInterval(kTickMs);
        // The first tick looks back to the last one before this start: a Weekly or Daily
        // moment in between passed while the program was not running.
        scheduler_.resume(m_.lastTimerSeen ? m_.lastTimerSeen() : QDateTime());
        Q_EMIT switched(true);
    });
}

// The timer stops first so no tick can start a second copy. copying_ also makes wokeUp and the
// toggle hold off restarting it.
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

void AutoCopy::tellMissed(const core::Scheduler::Miss& miss, const QDateTime& now) {
    QString line = QStringLiteral("The copy due at %1 ").arg(core::dueText(miss.due, now));
    switch (miss.why) {
    case core::MissedWhile::Asleep:
        line += QStringLiteral("was missed while the computer was asleep.");
        break;
    case core::MissedWhile::NotRunning:
        line += QStringLiteral("was missed while Replicanto was not running.");
        break;
    case core::MissedWhile::ClockSet:
        line += QStringLiteral("was missed because the clock was changed.");
        break;
    }
    // missed_ keeps the bare sentence, so showCountdown can append a fresh seconds count each tick
    // without suffixes piling up.
    missed_ = line;
    line = missedLine(miss.catchUpInSeconds);
    w_.status.setScheduleLine(line);
    if (m_.missed)
        m_.missed(miss.due, line);
}

// With 1 the text ends "It will be made in 1 second.", with 30 it ends "in 30 seconds.", and with
// none it is the bare line.
QString AutoCopy::missedLine(std::optional<std::int64_t> catchUpInSeconds) const {
    if (!catchUpInSeconds)
        return missed_;
    return missed_ +
           (*catchUpInSeconds == 1
                ? QStringLiteral(" It will be made in 1 second.")
                : QStringLiteral(" It will be made in %1 seconds.").arg(*catchUpInSeconds));
}

void AutoCopy::showCountdown(const core::Scheduler::Countdown& countdown,
                             const core::Schedule& current) {
    showProgress(countdown.span, countdown.elapsed);
    if (countdown.lineHeld) {
        // The miss's line stays; the time until its copy counts down in it.
        if (const QDateTime at = scheduler_.catchUpAt(); at.isValid() && !missed_.isEmpty()) {
            const qint64 ms = w_.clock.now().msecsTo(at);
            // Rounded up to whole seconds and at least 1: 1500 ms shows 2, 200 ms shows 1, and a
            // moment already past still shows 1.
            w_.status.setScheduleLine(missedLine(std::max<qint64>(1, (ms + 999) / 1000)));
        }
        return;
    }
    // Copy-every schedules show plain seconds; calendar ones use countdownText, and Weekly ones
    // add the weekday in brackets.
    if (!current.byCalendar()) {
        w_.status.setScheduleLine(kNextCopy + core::FormatSeconds(std::int32_t(countdown.left)));
        return;
    }
    QString line = kNextCopy + core::countdownText(countdown.left);
    if (current.kind == core::ScheduleKind::Weekly)
        line +=
            QStringLiteral(" [") + core::weekdayName(current.calendar.weekday) + QLatin1Char(']');
    w_.status.setScheduleLine(line);
}

// The order is fixed: taken-back misses, then the countdown, then a new miss, so a miss's line
// overwrites a countdown from the same look. The copy and the timer's moment come after those.
void AutoCopy::act(const core::Scheduler::Look& look, const core::Schedule& current) {
    if (look.takenBack > 0 && m_.missesTakenBack)
        m_.missesTakenBack(look.takenBackDue, look.takenBack);
    if (look.countdown)
        showCountdown(*look.countdown, current);
    if (look.missed)
        tellMissed(*look.missed, look.now);
    if (look.copy)
        copySequence();
    if (look.noteTimer && m_.timerSeen)
        m_.timerSeen(look.now);
}

void AutoCopy::wokeUp() {
    // When auto copy is off or a copy is running, a wake-up is left to the ticks that follow.
    if (interval_ == 0 || copying_)
        return;
    act(scheduler_.wokeUp(), w_.schedule.schedule());
}

void AutoCopy::repairPeriod() {
    for (const auto unit : store::ScheduleSettings::kUnits) {
        // A unit without a valid number gets its default text back through the panel.
        if (!w_.schedule.periodNumber(unit))
            w_.panel.changePeriod(unit, store::ScheduleSettings::defaultPeriodText(unit));
    }
}

void AutoCopy::onTimerTick() {
    // While a run is on, its line (and a manual run's bar) shows; the countdown goes on
    // counting behind it.
    if (interval_ == 0) {
        // A tick that arrives with the interval at 0 only puts the off line back.
        w_.status.setScheduleLine(kOffLine);
        return;
    }
    if (!w_.schedule.schedule().byCalendar())
        repairPeriod();
    // Read after repairPeriod, so a repaired period already counts in this tick.
    const core::Schedule current = w_.schedule.schedule();
    act(scheduler_.tick(), current);
}

} // namespace schedule
