#pragma once

#include "core/app_error.h"
#include "core/scheduler.h"
#include "store/keys.h"

#include <QObject>
#include <QString>
#include <QTime>

#include <array>
#include <functional>
#include <optional>

namespace platform {
class Settings;
}

namespace store {

// The stored schedule, the only reader and writer of its settings: Weekly, Daily or Copy every
// (key::kOption1..3), the Weekly day (key::kWeekly), the time of day (key::kWeeklyTime), the
// Copy every period (key::kText1..3), whether auto copy is on (key::kStartStopState) and
// "Catch up missed copies" (key::kCatchUp).
//
// It holds the schedule as it stands: the window's controls show it and the timer goes by it. A
// change stands at once and is written to the store; when the write fails, core::AppException
// is thrown and the change stands all the same, for this run. Opened on a store it may only
// read, it writes nothing.
class ScheduleSettings : public QObject {
    Q_OBJECT

public:
    using Kind = core::ScheduleKind;
    // The Copy every period's three numbers.
    enum class Unit { Hours, Minutes, Seconds };
    static constexpr std::array<Unit, 3> kUnits{Unit::Hours, Unit::Minutes, Unit::Seconds};
    // What a change was to.
    enum class Field { Kind, Weekday, Time, Period, AutoCopy, CatchUp };
    Q_ENUM(Field)

    // As the window opens: Copy every 0/0/5, Sunday (the day list's first), midnight with no
    // time chosen yet, auto copy and catch-up off.
    explicit ScheduleSettings(platform::Settings& settings, QObject* parent = nullptr);
    explicit ScheduleSettings(const platform::Settings& settings, QObject* parent = nullptr);

    // Reads the whole schedule as stored, without writing anything or telling anyone: what a
    // reader that only looks (--status) goes by. A value stored in no form it can have leaves
    // the one above; a time or day not stored stays unknown, where the window, starting, takes
    // the time of day then and Monday, and stores them.
    void load();

    Kind kind() const { return kind_; }
    int weekday() const { return weekday_; } // 1 Monday ... 7 Sunday
    QTime time() const { return time_; }
    bool timeKnown() const { return timeKnown_; }
    // A Copy every number as typed, and its value when it is a number.
    QString periodText(Unit unit) const;
    std::optional<double> periodNumber(Unit unit) const;
    // What a number that is none gives way to.
    static QString defaultPeriodText(Unit unit);
    bool autoCopyOn() const { return autoCopy_; }
    bool catchUp() const { return catchUp_; }
    // What the timer and --status go by.
    core::Schedule schedule() const;

    // Chooses Weekly, Daily or Copy every, and stores the three choices.
    void setKind(Kind kind, core::Trap& trap, int firstLine);
    // Stores the three choices, each on its own (one that cannot be stored does not keep the
    // others from it), reporting them at firstLine, firstLine + lineStep, ...
    void storeKind(core::Trap& trap, int firstLine, int lineStep);
    void setWeekday(int weekday);
    void setTime(const QTime& time);
    // Stored as typed, a number or not.
    void setPeriodText(Unit unit, const QString& text);
    void setAutoCopy(bool on);
    void setCatchUp(bool on);

    // Start-up, value by value, as the window takes them. The choice the store has (the last one
    // stored as true; none when none is), each stored choice that is no truth value told to
    // `unreadable`.
    std::optional<Kind>
    storedKind(const std::function<void(const QString&)>& unreadable = {}) const;
    Stored<QTime> storedTime() const;
    Stored<int> storedWeekday() const;
    QString storedPeriodText(Unit unit) const;
    // Takes the stored state of auto copy, "On" or "Off", without storing it again; nothing
    // changes (and nothing is returned) when neither is stored.
    std::optional<bool> restoreAutoCopy();
    // Takes the stored "Catch up missed copies", off unless "On", without storing it again.
    bool restoreCatchUp();

Q_SIGNALS:
    // Also when a value is set to what it was, and before it is written.
    void changed(store::ScheduleSettings::Field field);

private:
    static const Setting& periodSetting(Unit unit);
    template <typename Write>
    void write(Write&& how);

    const platform::Settings& reader_;
    platform::Settings* writer_ = nullptr;
    Kind kind_ = Kind::Interval;
    int weekday_ = 7;
    bool weekdayKnown_ = false;
    QTime time_{0, 0};
    bool timeKnown_ = false;
    std::array<QString, 3> period_;
    bool autoCopy_ = false;
    bool catchUp_ = false;
};

} // namespace store
