/*
 * Reads and writes the settings named in keys.h through platform::Settings, each spelled in its
 * setting's Form. Every read goes through one template that notes whether the key is stored, takes
 * the stored text or the setting's fallback, and hands that text to a reader for the form. The
 * Stored result keeps the text even when the reader makes no value of it. Flags are spelled and
 * read back only by flagText and flagValue, so what writeFlag stores is what readFlag reads. Each
 * writer spells its value in the form and passes it straight to the store.
 */
#include "store/keys.h"

#include "core/schedule_math.h"
#include "platform/settings.h"

namespace store {

namespace {

// `missing` is taken apart from the text, so an absent key still gives the fallback text and
// whatever the reader makes of it, and callers can tell a stored value from a default. For
// example, kText3 absent gives text "5", missing true, and the value readNumber makes of "5".
template <typename T, typename Read>
Stored<T> read(const platform::Settings& settings, const Setting& setting, Read readValue) {
    Stored<T> stored;
    stored.missing = !settings.contains(setting.key);
    stored.text = settings.ReadSetting(setting.key, setting.fallback);
    stored.value = readValue(stored.text);
    return stored;
}

} // namespace

const QList<const Setting*>& allSettings() {
    using namespace key;
    // Built on the first call and holding pointers to the inline key objects rather than copies;
    // the order must stay the one keys.h lists, as its comment promises.
    static const QList<const Setting*> all{
        &kSourceFiles, &kSourceFolders,  &kDestinations,   &kDestinationsCopy,
        &kSnapshot,    &kStartStopState, &kWindowsStartup, &kMinimized,
        &kOption1,     &kOption2,        &kOption3,        &kWeekly,
        &kWeeklyTime,  &kText1,          &kText2,          &kText3,
        &kExtension,   &kLastFolder,     &kLastFolderDot,  &kOnlyChanged,
        &kCatchUp,     &kCopyOnConnect,  &kWindowGeometry};
    return all;
}

// The only spelling of the flags. No static of its own: the table's flags are made with it as
// the program starts.
QString flagText(Form form, bool on) {
    // Only the two flag forms have a spelling; with Q_ASSERT compiled out, any other form takes
    // the True/False branch.
    Q_ASSERT(form == Form::OnOff || form == Form::TrueFalse);
    if (form == Form::OnOff)
        return on ? QStringLiteral("On") : QStringLiteral("Off");
    return on ? QStringLiteral("True") : QStringLiteral("False");
}

// OnOff is matched exactly, so "on" reads as no value. TrueFalse is matched in any case and then
// as a number: "TRUE" is true, "False" false, "0" false, "2" true, and other text gives no value.
std::optional<bool> flagValue(Form form, const QString& text) {
    Q_ASSERT(form == Form::OnOff || form == Form::TrueFalse);
    if (form == Form::OnOff) {
        if (text == flagText(form, true))
            return true;
        if (text == flagText(form, false))
            return false;
        return std::nullopt;
    }
    if (text.compare(flagText(form, true), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(flagText(form, false), Qt::CaseInsensitive) == 0)
        return false;
    // A number stored under a True/False key reads the way a count does: any non-zero is true.
    if (core::isNumber(text))
        return core::numberValue(text) != 0;
    return std::nullopt;
}

Stored<QString> readText(const platform::Settings& settings, const Setting& setting) {
    // Text always reads: the value is the stored text, or the fallback when nothing is stored.
    return read<QString>(settings, setting, [](const QString& text) { return text; });
}

Stored<bool> readFlag(const platform::Settings& settings, const Setting& setting) {
    // The form comes from the setting itself, so this one reader serves OnOff and TrueFalse keys
    // alike; the captured reference is used only while read runs.
    return read<bool>(settings, setting,
                      [&](const QString& text) { return flagValue(setting.form, text); });
}

Stored<double> readNumber(const platform::Settings& settings, const Setting& setting) {
    Q_ASSERT(setting.form == Form::Number);
    // Text that is no number keeps its text in Stored but gets no value, so a caller can still
    // show what was typed.
    return read<double>(settings, setting, [](const QString& text) -> std::optional<double> {
        if (!core::isNumber(text))
            return std::nullopt;
        return core::numberValue(text);
    });
}

Stored<QTime> readTime(const platform::Settings& settings, const Setting& setting) {
    Q_ASSERT(setting.form == Form::TimeOfDay);
    // A text parseTimeText cannot read gives no value while its text is kept.
    return read<QTime>(settings, setting,
                       [](const QString& text) { return core::parseTimeText(text); });
}

Stored<int> readDay(const platform::Settings& settings, const Setting& setting) {
    Q_ASSERT(setting.form == Form::DayName);
    return read<int>(settings, setting, [](const QString& text) -> std::optional<int> {
        // dayNumber gives 0 for a text that names no day; that becomes no value rather than a day.
        const int day = core::dayNumber(text);
        if (day == 0)
            return std::nullopt;
        return day;
    });
}

void writeText(platform::Settings& settings, const Setting& setting, const QString& text) {
    settings.WriteSetting(setting.key, text);
}

void writeFlag(platform::Settings& settings, const Setting& setting, bool on) {
    // The same flagText that flagValue compares against, so a written flag always reads back as
    // the value written.
    settings.WriteSetting(setting.key, flagText(setting.form, on));
}

void writeTime(platform::Settings& settings, const Setting& setting, const QTime& time) {
    Q_ASSERT(setting.form == Form::TimeOfDay);
    // timeText is the shown form that readTime reads back.
    settings.WriteSetting(setting.key, core::timeText(time));
}

void writeDay(platform::Settings& settings, const Setting& setting, int weekday) {
    Q_ASSERT(setting.form == Form::DayName);
    settings.WriteSetting(setting.key, core::weekdayName(weekday));
}

} // namespace store
