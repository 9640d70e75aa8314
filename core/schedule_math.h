#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <cstdint>
#include <optional>

namespace core {

// The nearest whole number, a half going to the even neighbour (2.5 -> 2, 3.5 -> 4).
std::int64_t roundHalfEven(double value);

// A count of seconds as "hh:mm:ss" of a time of day: whole days fall away, and a negative count
// shows as its absolute value.
QString FormatSeconds(std::int32_t seconds);

// Whether a text reads as a decimal number in the locale's number format: blanks around it, a
// sign and a fraction are fine; an empty text is not a number.
bool isNumber(const QString& text, const QLocale& locale = QLocale());
double numberValue(const QString& text, const QLocale& locale = QLocale());

// Whole seconds from `now` (to the second) until today's `chosen` time of day: positive before
// it, zero at it, negative after it.
std::int64_t SecondsUntilChosenTime(const QDateTime& now, const QTime& chosen);

// A time of day as stored and shown: the locale's long time without a time-zone name.
QString timeText(const QTime& time, const QLocale& locale = QLocale());
// Reads a stored time of day back, in the locale's long or short form or as hh:mm[:ss].
std::optional<QTime> parseTimeText(const QString& text, const QLocale& locale = QLocale());

// The English day name ("Sunday" ... "Saturday") of a date.
QString dayName(const QDate& date);

// The number of a day name ("Monday" 1 ... "Sunday" 7), 0 for any other text.
int dayNumber(const QString& name);
// The day name of such a number; empty for any other number.
QString weekdayName(int weekday);

// The moment at which a day's chosen local time of day falls in `zone`. A time that the day
// does not have (the clocks go forward over it) falls on the first second after the gap; a time
// the day has twice (the clocks go back over it) falls on the first of the two.
QDateTime momentOn(const QDate& day, const QTime& chosen, const QTimeZone& zone);

// A copy once a day (weekday 0) or once a week on one day (weekday 1 Monday ... 7 Sunday) at a
// chosen local time, in the time zone of the moments it is asked about.
struct Calendar {
    QTime chosen;
    int weekday = 0;

    // The latest due moment at or before `at`.
    QDateTime lastDue(const QDateTime& at) const;
    // The first due moment at or after `at`.
    QDateTime nextDue(const QDateTime& at) const;
};

// How late the auto-copy timer may reach a due moment and still copy on time: a one-second timer
// may skip a second. Later than that, the moment was missed.
inline constexpr qint64 kOnTimeMs = 3000;

// A due moment as the missed-copy lines name it, seen from `now`: "11:30 PM", with the day when
// it was not today ("11:30 PM yesterday", "11:30 PM on Sunday", a date a week or more back).
QString dueText(const QDateTime& due, const QDateTime& now);

// A remaining time as the status line shows it: "hh:mm:ss" within a day, the whole days before
// it beyond that ("1 day 16:07:20", "3 days 00:00:05").
QString countdownText(std::int64_t seconds);

} // namespace core
