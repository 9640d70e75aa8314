/*
 * Holds the schedule in memory and mirrors each change into the settings store. Only the
 * constructor taking a mutable store sets `writer_`, so one built on a const store reads but never
 * writes. Setters change the field, emit `changed`, then write. If the write throws, the in-memory
 * value and the signal already stand. `load` and the `stored*` readers take values from `reader_`,
 * and `schedule` folds the fields into one `core::Schedule`.
 */
#include "store/schedule_settings.h"

#include "core/schedule_math.h"
#include "platform/settings.h"

#include <utility>

namespace store {

namespace {

using Kind = ScheduleSettings::Kind;

// Pairs a schedule kind with the flag setting that records whether it is chosen.
struct Choice {
    Kind kind;
    const Setting& setting;
};
// In the order the window turns them on.
const std::array<Choice, 3>& choices() {
    // `storedKind` relies on this order: when more than one flag is true, the later entry wins.
    static const std::array<Choice, 3> all{{{Kind::Weekly, key::kOption1},
                                            {Kind::Daily, key::kOption2},
                                            {Kind::Interval, key::kOption3}}};
    return all;
}

// Relies on Hours, Minutes and Seconds being 0, 1 and 2, the slots of `period_`.
std::size_t index(ScheduleSettings::Unit unit) {
    return static_cast<std::size_t>(unit);
}

} // namespace

// Delegates first, so the period defaults are filled, then enables writing.
ScheduleSettings::ScheduleSettings(platform::Settings& settings, QObject* parent)
    : ScheduleSettings(std::as_const(settings), parent) {
    writer_ = &settings;
}

ScheduleSettings::ScheduleSettings(const platform::Settings& settings, QObject* parent)
    : QObject(parent)
    , reader_(settings) {
    for (const Unit unit : kUnits)
        period_[index(unit)] = defaultPeriodText(unit);
}

// Seconds, and any value outside the enum, leave the switch and get `kText3`.
const Setting& ScheduleSettings::periodSetting(Unit unit) {
    switch (unit) {
    case Unit::Hours:
        return key::kText1;
    case Unit::Minutes:
        return key::kText2;
    case Unit::Seconds:
        break;
    }
    return key::kText3;
}

QString ScheduleSettings::defaultPeriodText(Unit unit) {
    return periodSetting(unit).fallback;
}

template <typename Write>
void ScheduleSettings::write(Write&& how) {
    // With no writer, the lambda is never run and nothing is stored.
    if (writer_)
        std::forward<Write>(how)(*writer_);
}

// Only values that read back replace fields; the period texts are always replaced by whatever
// `readText` gives.
void ScheduleSettings::load() {
    if (const std::optional<Kind> kind = storedKind())
        kind_ = *kind;
    if (const Stored<QTime> time = storedTime(); time.value) {
        time_ = *time.value;
        timeKnown_ = true;
    }
    if (const Stored<int> day = storedWeekday(); !day.missing && day.value) {
        weekday_ = *day.value;
        weekdayKnown_ = true;
    }
    for (const Unit unit : kUnits)
        period_[index(unit)] = storedPeriodText(unit);
    autoCopy_ = readFlag(reader_, key::kStartStopState).value.value_or(false);
    catchUp_ = readFlag(reader_, key::kCatchUp).value.value_or(false);
}

QString ScheduleSettings::periodText(Unit unit) const {
    return period_[index(unit)];
}

std::optional<double> ScheduleSettings::periodNumber(Unit unit) const {
    const QString& text = period_[index(unit)];
    if (!core::isNumber(text))
        return std::nullopt;
    return core::numberValue(text);
}

core::Schedule ScheduleSettings::schedule() const {
    core::Schedule s;
    s.kind = kind_;
    // The weekday is passed only for Weekly; other kinds get 0.
    s.calendar = {time_, kind_ == Kind::Weekly ? weekday_ : 0};
    s.timeKnown = timeKnown_;
    s.dayKnown = weekdayKnown_;
    // A number that is none counts as nothing.
    s.periodSeconds = core::numberValue(periodText(Unit::Hours)) * 3600 +
                      core::numberValue(periodText(Unit::Minutes)) * 60 +
                      core::numberValue(periodText(Unit::Seconds));
    s.catchUp = catchUp_;
    return s;
}

void ScheduleSettings::setKind(Kind kind, core::Trap& trap, int firstLine) {
    kind_ = kind;
    Q_EMIT changed(Field::Kind);
    // A step of 1 reports the three choices at `firstLine`, `firstLine`+1 and `firstLine`+2.
    storeKind(trap, firstLine, 1);
}

void ScheduleSettings::storeKind(core::Trap& trap, int firstLine, int lineStep) {
    int line = firstLine;
    for (const Choice& choice : choices()) {
        // `std::exchange` hands over the current line and advances it. Each flag has its own
        // `trap.run` call: `kind_`'s flag is written true, the other two false.
        trap.run(std::exchange(line, line + lineStep), [&] {
            write(
                [&](platform::Settings& s) { writeFlag(s, choice.setting, choice.kind == kind_); });
        });
    }
}

void ScheduleSettings::setWeekday(int weekday) {
    weekday_ = weekday;
    // Marked known even when nothing is written.
    weekdayKnown_ = true;
    Q_EMIT changed(Field::Weekday);
    write([&](platform::Settings& s) { writeDay(s, key::kWeekly, weekday); });
}

void ScheduleSettings::setTime(const QTime& time) {
    time_ = time;
    timeKnown_ = true;
    Q_EMIT changed(Field::Time);
    write([&](platform::Settings& s) { writeTime(s, key::kWeeklyTime, time); });
}

void ScheduleSettings::setPeriodText(Unit unit, const QString& text) {
    period_[index(unit)] = text;
    Q_EMIT changed(Field::Period);
    write([&](platform::Settings& s) { writeText(s, periodSetting(unit), text); });
}

void ScheduleSettings::setAutoCopy(bool on) {
    autoCopy_ = on;
    Q_EMIT changed(Field::AutoCopy);
    write([&](platform::Settings& s) { writeFlag(s, key::kStartStopState, on); });
}

void ScheduleSettings::setCatchUp(bool on) {
    catchUp_ = on;
    Q_EMIT changed(Field::CatchUp);
    write([&](platform::Settings& s) { writeFlag(s, key::kCatchUp, on); });
}

std::optional<Kind>
ScheduleSettings::storedKind(const std::function<void(const QString&)>& unreadable) const {
    // The window turns on, in turn, each choice stored as true: the last one stands.
    std::optional<Kind> chosen;
    for (const Choice& choice : choices()) {
        const Stored<bool> stored = readFlag(reader_, choice.setting);
        // A flag that is no truth value is skipped and leaves any earlier choice standing. The
        // callback is optional.
        if (!stored.value) {
            if (unreadable)
                unreadable(QStringLiteral("The stored choice %1 is not a truth value: %2")
                               .arg(choice.setting.key, stored.text));
            continue;
        }
        // Both Weekly and Interval stored true give Interval; none true gives nullopt.
        if (*stored.value)
            chosen = choice.kind;
    }
    return chosen;
}

Stored<QTime> ScheduleSettings::storedTime() const {
    return readTime(reader_, key::kWeeklyTime);
}

Stored<int> ScheduleSettings::storedWeekday() const {
    return readDay(reader_, key::kWeekly);
}

QString ScheduleSettings::storedPeriodText(Unit unit) const {
    return readText(reader_, periodSetting(unit)).text;
}

std::optional<bool> ScheduleSettings::restoreAutoCopy() {
    const Stored<bool> stored = readFlag(reader_, key::kStartStopState);
    // Without a readable value, neither the field nor the signal changes.
    if (stored.value) {
        autoCopy_ = *stored.value;
        Q_EMIT changed(Field::AutoCopy);
    }
    return stored.value;
}

bool ScheduleSettings::restoreCatchUp() {
    catchUp_ = readFlag(reader_, key::kCatchUp).value.value_or(false);
    // Emitted every time, even when the value is unchanged.
    Q_EMIT changed(Field::CatchUp);
    return catchUp_;
}

} // namespace store
