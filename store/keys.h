#pragma once

#include <QList>
#include <QString>
#include <QTime>

#include <optional>
#include <utility>

namespace platform {
class Settings;
}

namespace store {

// How a setting's value is spelled in the store.
enum class Form {
    Text,      // the text itself
    List,      // a list pane (listValue)
    OnOff,     // "On" or "Off", exactly so
    TrueFalse, // "True" or "False", read in any case and also as a number (non-zero is true)
    Number,    // a number in the locale's form, kept as typed: it may hold a text that is none
    TimeOfDay, // a time of day as shown (core::timeText), read back in any of its forms
    DayName,   // an English day name, "Monday" ... "Sunday"
};

// The spelling of a flag in its form (OnOff or TrueFalse), and its reading back.
QString flagText(Form form, bool on);
std::optional<bool> flagValue(Form form, const QString& text);

// One stored setting: its key, how its value is spelled, and the stored text a missing value
// reads as (empty: none). Wherever a key is wanted, a setting reads as its key.
struct Setting {
    QString key;
    Form form;
    QString fallback;
    operator const QString&() const { return key; }

    // A flag, missing reading as `missing`.
    static Setting flag(QString name, Form spelling, bool missing) {
        return {std::move(name), spelling, flagText(spelling, missing)};
    }
};

// The settings of the store, each key spelled here only: every layer reads and writes through
// these.
namespace key {
inline const Setting kSourceFiles{QStringLiteral("Listview1"), Form::List, {}};
inline const Setting kSourceFolders{QStringLiteral("Listview5"), Form::List, {}};
inline const Setting kDestinations{QStringLiteral("Listview2"), Form::List, {}};
// A copy of the destinations, written beside them.
inline const Setting kDestinationsCopy{QStringLiteral("Listview3"), Form::List, {}};
// The sample files' list, scrambled (app/samples.h); taken once, at the first start.
inline const Setting kSnapshot{QStringLiteral("Snapshot"), Form::Text, {}};
// Auto copy is on. Neither "On" nor "Off" (nothing stored yet) leaves it as the window opens.
inline const Setting kStartStopState{QStringLiteral("StartStopState"), Form::OnOff, {}};
inline const Setting kWindowsStartup =
    Setting::flag(QStringLiteral("Windows Startup"), Form::OnOff, false);
inline const Setting kMinimized = Setting::flag(QStringLiteral("Minimized"), Form::OnOff, false);
// The schedule's three choices: Weekly, Daily, Copy every; the last one stored true stands.
inline const Setting kOption1 = Setting::flag(QStringLiteral("Option1"), Form::TrueFalse, false);
inline const Setting kOption2 = Setting::flag(QStringLiteral("Option2"), Form::TrueFalse, false);
inline const Setting kOption3 = Setting::flag(QStringLiteral("Option3"), Form::TrueFalse, true);
// The day of a Weekly copy, and the time of day of a Weekly or Daily one (the window takes the
// time it starts at when none is stored).
inline const Setting kWeekly{QStringLiteral("Weekly"), Form::DayName, QStringLiteral("Monday")};
inline const Setting kWeeklyTime{QStringLiteral("Weekly Time"), Form::TimeOfDay, {}};
// Copy every: hours, minutes, seconds.
inline const Setting kText1{QStringLiteral("Text1"), Form::Number, QStringLiteral("0")};
inline const Setting kText2{QStringLiteral("Text2"), Form::Number, QStringLiteral("0")};
inline const Setting kText3{QStringLiteral("Text3"), Form::Number, QStringLiteral("5")};
inline const Setting kExtension{QStringLiteral("Extension"), Form::Text, QStringLiteral("*")};
inline const Setting kLastFolder{QStringLiteral("LastFolder"), Form::Text, {}};
inline const Setting kLastFolderDot{QStringLiteral("LastFolderDot"), Form::Text, {}};
inline const Setting kOnlyChanged =
    Setting::flag(QStringLiteral("Only Changed"), Form::OnOff, false);
inline const Setting kCatchUp = Setting::flag(QStringLiteral("Catch Up"), Form::OnOff, false);
inline const Setting kCopyOnConnect =
    Setting::flag(QStringLiteral("Copy On Connect"), Form::OnOff, false);
// Where the window was, kept here by older versions: read once and removed (store/window_state.h).
inline const Setting kWindowGeometry{QStringLiteral("Window Geometry"), Form::Text, {}};
} // namespace key

// Every setting above, in that order.
const QList<const Setting*>& allSettings();

// A value as the store holds it.
template <typename T>
struct Stored {
    QString text;           // the stored text, or the setting's fallback when none is stored
    bool missing = false;   // nothing is stored under the key
    std::optional<T> value; // the text read in the setting's form; none when it does not read so
};

// The text of a setting as stored (a list's, a path's, anything's).
Stored<QString> readText(const platform::Settings& settings, const Setting& setting);
// On/Off and True/False.
Stored<bool> readFlag(const platform::Settings& settings, const Setting& setting);
Stored<double> readNumber(const platform::Settings& settings, const Setting& setting);
Stored<QTime> readTime(const platform::Settings& settings, const Setting& setting);
// The day as core::dayNumber counts it: 1 Monday ... 7 Sunday.
Stored<int> readDay(const platform::Settings& settings, const Setting& setting);

// Each stores the value at once, spelled in the setting's form; a failed write throws
// core::AppException.
void writeText(platform::Settings& settings, const Setting& setting, const QString& text);
void writeFlag(platform::Settings& settings, const Setting& setting, bool on);
void writeTime(platform::Settings& settings, const Setting& setting, const QTime& time);
void writeDay(platform::Settings& settings, const Setting& setting, int weekday);

} // namespace store
