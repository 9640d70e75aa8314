/*
 * Helpers for the copy schedule: number and time-of-day parsing and formatting, rounding, day
 * names, and the test of whether a timer tick has reached the chosen time. The functions share no
 * state, and every time comparison goes through toSecond, so milliseconds never decide a match.
 */
#include "schedule/schedule_math.h"

#include "core/history_log.h"

#include <cmath>
#include <cstdlib>

namespace schedule {

namespace {

// Seconds in a day; FormatSeconds keeps only the time-of-day part of a count with it.
constexpr std::int64_t kDay = 86400;
constexpr qint64 kLongestGapMs = 3000; // ticks further apart than this do not catch up

// Drops the milliseconds, so the comparisons below match on whole seconds: 10:00:00.999 counts as
// 10:00:00.
QTime toSecond(const QTime& t) {
    return QTime(t.hour(), t.minute(), t.second());
}

} // namespace

std::int64_t roundHalfEven(double value) {
    return static_cast<std::int64_t>(std::nearbyint(value)); // the default mode rounds to even
}

QString FormatSeconds(std::int32_t seconds) {
    // Widened to 64 bits before llabs, so even the most negative int32 has an absolute value; e.g.
    // -90061 gives 90061 % 86400 = 3661, shown as "01:01:01".
    const std::int64_t s = std::llabs(static_cast<std::int64_t>(seconds)) % kDay;
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600, 2, 10, QLatin1Char('0'))
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

bool isNumber(const QString& text, const QLocale& locale) {
    bool ok = false;
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    locale.toDouble(t, &ok);
    if (!ok) // a plain "1.5" or "-3" reads everywhere
        QLocale::c().toDouble(t, &ok);
    return ok;
}

double numberValue(const QString& text, const QLocale& locale) {
    bool ok = false;
    const QString t = text.trimmed();
    const double v = locale.toDouble(t, &ok);
    // Falls back to the C locale's reading; when that fails too, the result is 0.
    return ok ? v : QLocale::c().toDouble(t);
}

std::int64_t SecondsUntilChosenTime(const QDateTime& now, const QTime& chosen) {
    const QDateTime wholeNow(now.date(), toSecond(now.time()));
    // Both ends are on today's date and cut to the second: now 10:00:30.700 with chosen 10:01:00
    // gives 30.
    return wholeNow.secsTo(QDateTime(now.date(), toSecond(chosen)));
}

QString timeText(const QTime& time, const QLocale& locale) {
    return locale.toString(time, core::longTimeFormat(locale));
}

std::optional<QTime> parseTimeText(const QString& text, const QLocale& locale) {
    const QString t = text.trimmed();
    for (const QString& format :
         {core::longTimeFormat(locale), locale.timeFormat(QLocale::ShortFormat),
          QStringLiteral("H:mm:ss"), QStringLiteral("H:mm"), QStringLiteral("h:mm:ss AP"),
          QStringLiteral("h:mm AP")}) {
        // Each format is tried with the locale's own names, such as its AM/PM text, then as
        // QTime::fromString reads it; the first valid result wins.
        const QTime parsed = locale.toTime(t, format);
        if (parsed.isValid())
            return parsed;
        const QTime plain = QTime::fromString(t, format);
        if (plain.isValid())
            return plain;
    }
    return std::nullopt;
}

QString dayName(const QDate& date) {
    static const char* const kDays[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                        "Friday", "Saturday", "Sunday"};
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, so it indexes the array as 0 to 6.
    return QLatin1String(kDays[date.dayOfWeek() - 1]);
}

std::optional<QDateTime> reachedMoment(const QDateTime& previousTick, const QDateTime& now,
                                       const QTime& chosen) {
    if (toSecond(now.time()) == toSecond(chosen))
        return QDateTime(now.date(), toSecond(chosen));
    if (!previousTick.isValid())
        return std::nullopt;
    // A clock set back (gap of zero or below) or a tick after a long sleep reaches nothing.
    const qint64 gap = previousTick.msecsTo(now);
    if (gap <= 0 || gap > kLongestGapMs)
        return std::nullopt;
    // Today's chosen moment, or yesterday's right after midnight, between the two ticks.
    for (const QDate day : {now.date(), now.date().addDays(-1)}) {
        const QDateTime moment(day, toSecond(chosen));
        if (previousTick < moment && moment <= now)
            return moment;
    }
    return std::nullopt;
}

} // namespace schedule
