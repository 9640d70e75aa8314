#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <cstdint>
#include <optional>

namespace schedule {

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

// The chosen moment a tick at `now` reaches, if any: the clock shows the chosen second, or the
// moment passed since the previous tick, when that tick was at most 3 s ago (a one-second timer
// may skip a second; a machine that slept for hours does not catch up).
std::optional<QDateTime> reachedMoment(const QDateTime& previousTick, const QDateTime& now,
                                       const QTime& chosen);

} // namespace schedule
