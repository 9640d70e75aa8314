#include "schedule/auto_copy.h"

#include "platform/clock.h"
#include "platform/settings.h"
#include "schedule/schedule_math.h"
#include "schedule/schedule_panel.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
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
const QString kIdleBar = QStringLiteral("Progress Bar");
constexpr int kTickMs = 1000;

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

bool AutoCopy::runHasTheStatus() const {
    return w_.manualRunOn && w_.manualRunOn();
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
    QProgressBar* bar = w_.progressBar;
    const int top = clampToInt(maximum);
    if (top <= 0) {
        // A span of zero or below (today's time has passed, a period of 0) shows an empty bar.
        // Never the range 0..0: that is Qt's busy bar, and once a style has started its
        // animation, no later range stops it, so an idle window would keep repainting.
        bar->setRange(0, 1);
        bar->setValue(0);
        return;
    }
    // The value inside the range.
    bar->setRange(0, top);
    if (value)
        bar->setValue(std::clamp(clampToInt(*value), 0, top));
}

void AutoCopy::PushButton13_Click() {
    core::Trap trap(w_.reportError, QStringLiteral("Form1"), QStringLiteral("PushButton13_Click"));
    QPushButton* toggle = w_.panel.PushButton13;
    if (toggle->text() == kTurnOn) {
        toggle->setText(kTurnOff);
        previousTick_ = {};
        if (!copying_)
            setInterval(kTickMs);
        trap.run(3, [&] {
            if (w_.panel.Option1->isChecked() || w_.panel.Option2->isChecked())
                w_.panel.ScheduleSpan = double(w_.panel.SecondsUntilChosenTime());
        });
        trap.run(4, [&] {
            w_.settings.WriteSetting(QStringLiteral("StartStopState"), QStringLiteral("On"));
        });
        Q_EMIT switched(true);
    } else if (toggle->text() == kTurnOff) {
        toggle->setText(kTurnOn);
        setInterval(0);
        if (w_.resetPointer)
            w_.resetPointer();
        // A manual run keeps its line and bar and puts them right when it ends; an automatic
        // one keeps its line, and runEnded() sees to it.
        if (!runHasTheStatus()) {
            w_.progressBar->setValue(0);
            w_.progressBar->setFormat(kIdleBar);
            if (!copying_)
                w_.statusFrame->setTitle(kOffLine);
        }
        trap.run(5, [&] {
            w_.settings.WriteSetting(QStringLiteral("StartStopState"), QStringLiteral("Off"));
        });
        Q_EMIT switched(false);
    }
}

void AutoCopy::restoreState(core::Trap& trap) {
    trap.run(11, [&] {
        const QString state = w_.settings.ReadSetting(QStringLiteral("StartStopState"), {});
        if (state == QLatin1String("Off")) {
            w_.panel.PushButton13->setText(kTurnOn);
            w_.statusFrame->setTitle(QStringLiteral("Auto Copy is Turned Off."));
            setInterval(0);
            Q_EMIT switched(false);
        } else if (state == QLatin1String("On")) {
            w_.panel.PushButton13->setText(kTurnOff);
            setInterval(kTickMs);
            Q_EMIT switched(true);
        }
    });
}

void AutoCopy::runEnded() {
    if (!isOn() && !runHasTheStatus() && w_.statusFrame->title().startsWith(kNextCopy))
        w_.statusFrame->setTitle(kOffLine);
}

void AutoCopy::copySequence() {
    setInterval(0);
    copying_ = true;
    w_.doCopy([this] {
        copying_ = false;
        // Turned off while copying: stay off.
        if (isOn())
            setInterval(kTickMs);
        else
            runEnded();
    });
}

void AutoCopy::Timer1_Timer() {
    core::Trap trap(w_.reportError, QStringLiteral("Form1"), QStringLiteral("Timer1_Timer"));
    SchedulePanel& p = w_.panel;
    // While a manual run is on, its "Copying up files..." and its progress stay; the
    // countdown goes on counting behind them.
    const bool showing = !runHasTheStatus();
    if (interval_ == 0) {
        if (showing)
            w_.statusFrame->setTitle(kOffLine);
        return;
    }
    const QDateTime now = w_.clock.now();
    const QDateTime previous = previousTick_;
    previousTick_ = now;
    if (p.ElapsedSeconds < std::numeric_limits<std::int32_t>::max())
        ++p.ElapsedSeconds;

    const bool weekly = p.Option1->isChecked();
    if (weekly || p.Option2->isChecked()) {
        trap.run(4, [&] {
            const std::int64_t until = p.SecondsUntilChosenTime();
            p.ElapsedSeconds = std::int32_t(roundHalfEven(p.ScheduleSpan - double(until)));
            if (!showing)
                return;
            if (p.ElapsedSeconds <= p.ScheduleSpan) {
                showProgress(p.ScheduleSpan, p.ElapsedSeconds);
                QString line = kNextCopy + FormatSeconds(std::int32_t(until));
                if (weekly)
                    line += QStringLiteral(" [") + p.cboWeekly->currentText() + QLatin1Char(']');
                w_.statusFrame->setTitle(line);
            } else {
                showProgress(p.ScheduleSpan, 0);
                w_.statusFrame->setTitle(kNextCopy);
            }
        });
        const std::optional<QDateTime> moment = reachedMoment(previous, now, p.dtpWeekly->time());
        const bool rightDay =
            !weekly || (moment && dayName(moment->date()) == p.cboWeekly->currentText());
        // One moment is copied once, however the ticks fall around it.
        if (moment && rightDay && *moment != lastCopiedMoment_) {
            lastCopiedMoment_ = *moment;
            copySequence();
        }
        return;
    }
    if (!p.Option3->isChecked())
        return;

    // Fields that are not numbers get their defaults back (and are stored so).
    for (const auto& [field, fallback] :
         {std::pair{p.Text1, "0"}, std::pair{p.Text2, "0"}, std::pair{p.Text3, "5"}}) {
        if (!isNumber(field->text()))
            p.setField(field, QLatin1String(fallback));
    }
    p.ScheduleSpan = numberValue(p.Text1->text()) * 3600 + numberValue(p.Text2->text()) * 60 +
                     numberValue(p.Text3->text());
    if (showing) {
        showProgress(p.ScheduleSpan, p.ElapsedSeconds <= p.ScheduleSpan
                                         ? std::optional<double>(p.ElapsedSeconds)
                                         : std::nullopt);
        const double left = p.ScheduleSpan - p.ElapsedSeconds;
        w_.statusFrame->setTitle(
            kNextCopy + FormatSeconds(std::int32_t(std::clamp<double>(
                            double(roundHalfEven(left)), std::numeric_limits<std::int32_t>::min(),
                            std::numeric_limits<std::int32_t>::max()))));
    }
    if (p.ScheduleSpan <= p.ElapsedSeconds) {
        p.ElapsedSeconds = 0;
        copySequence();
    }
}

} // namespace schedule
