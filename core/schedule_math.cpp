/*
 * Scheduling arithmetic and its text: seconds and times of day to and from locale text, weekday
 * names to numbers and back, and the moment a chosen local time falls in a time zone. momentOn
 * does the zone work, handling skipped and repeated hours. Calendar::lastDue and nextDue scan a
 * window of days around a moment, calling it for each matching day. dueText and countdownText turn
 * the results into display text, the latter through FormatSeconds.
 */
#include "core/schedule_math.h"

#include "core/history_log.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace core {

namespace {

constexpr std::int64_t kDay = 86400;

// Dropping milliseconds keeps every difference and comparison in whole seconds.
QTime toSecond(const QTime& t) {
    return QTime(t.hour(), t.minute(), t.second());
}

} // namespace

std::int64_t roundHalfEven(double value) {
    return static_cast<std::int64_t>(std::nearbyint(value)); // the default mode rounds to even
}

QString FormatSeconds(std::int32_t seconds) {
    // Widening before llabs lets the most negative int32 be negated without overflow; for example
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
    // When neither locale reads the text, the C locale's failed result, 0, is returned.
    const double v = locale.toDouble(t, &ok);
    return ok ? v : QLocale::c().toDouble(t);
}

std::int64_t SecondsUntilChosenTime(const QDateTime& now, const QTime& chosen) {
    // Both times are cut to the second and placed on now's date: now 10:15:30.700 and chosen
    // 10:16:00 give 30.
    const QDateTime wholeNow(now.date(), toSecond(now.time()));
    return wholeNow.secsTo(QDateTime(now.date(), toSecond(chosen)));
}

QString timeText(const QTime& time, const QLocale& locale) {
    return locale.toString(time, longTimeFormat(locale));
}

std::optional<QTime> parseTimeText(const QString& text, const QLocale& locale) {
    const QString t = text.trimmed();
    // The formats are tried in order, each first through the locale (its own AM/PM names) and then
    // through QTime::fromString's fixed reading; the first valid time wins.
    for (const QString& format : {longTimeFormat(locale), locale.timeFormat(QLocale::ShortFormat),
                                  QStringLiteral("H:mm:ss"), QStringLiteral("H:mm"),
                                  QStringLiteral("h:mm:ss AP"), QStringLiteral("h:mm AP")}) {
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
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, hence the index minus one.
    return QLatin1String(kDays[date.dayOfWeek() - 1]);
}

int dayNumber(const QString& name) {
    // The match is exact and case-sensitive, against the names weekdayName gives.
    for (int day = 1; day <= 7; ++day)
        if (weekdayName(day) == name)
            return day;
    return 0;
}

QString weekdayName(int weekday) {
    if (weekday < 1 || weekday > 7)
        return {};
    return dayName(QDate(2021, 8, 29).addDays(weekday)); // 2021-08-30 was a Monday
}

QDateTime momentOn(const QDate& day, const QTime& chosen, const QTimeZone& zone) {
    // The chosen wall-clock time as if it were UTC; each offset the zone has around that day
    // gives one candidate instant, which is a real moment when the zone has that offset then.
    const QDateTime wall(day, toSecond(chosen), Qt::UTC);
    // Offsets a day either side of the wall instant; they differ only when a transition lies near
    // the chosen time.
    const int before = zone.offsetFromUtc(wall.addSecs(-kDay));
    const int after = zone.offsetFromUtc(wall.addSecs(kDay));
    QDateTime first;
    for (const int offset : {before, after}) {
        const QDateTime instant = wall.addSecs(-offset);
        // Both offsets can be real in a repeated hour, and then the earlier instant is kept. For
        // example, clocks going from +2 to +1 at 01:00 UTC make 02:30 read at 00:30 and at 01:30
        // UTC, and 00:30 UTC is kept.
        if (zone.offsetFromUtc(instant) == offset && (!first.isValid() || instant < first))
            first = instant;
    }
    if (!first.isValid() && after > before) {
        // In the gap: the clocks jumped from `before` to `after` between these two instants;
        // the first second with the new offset is the first one after the gap.
        qint64 lo = wall.addSecs(-after).toSecsSinceEpoch();
        qint64 hi = wall.addSecs(-before).toSecsSinceEpoch();
        // The loop keeps lo under the old offset and hi under the new one. For +1 to +2 at 01:00
        // UTC with 02:30 chosen, lo starts at 00:30 UTC, hi at 01:30 UTC, and hi ends at 01:00
        // UTC, 03:00 local.
        while (hi - lo > 1) {
            const qint64 mid = lo + (hi - lo) / 2;
            if (zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(mid, Qt::UTC)) == before)
                lo = mid;
            else
                hi = mid;
        }
        first = QDateTime::fromSecsSinceEpoch(hi, Qt::UTC);
    }
    if (!first.isValid()) // a zone whose offsets this cannot follow: its own reading
        return QDateTime(day, toSecond(chosen), zone);
    return first.toTimeZone(zone);
}

QDateTime Calendar::lastDue(const QDateTime& at) const {
    const QTimeZone zone = at.timeZone();
    const QDate today = at.toTimeZone(zone).date();
    // Going newest first, the first moment at or before `at` is the latest one. The ten days
    // scanned always hold the chosen weekday, and an invalid QDateTime comes back when none fits.
    for (QDate day = today.addDays(1); day >= today.addDays(-8); day = day.addDays(-1)) {
        if (weekday != 0 && day.dayOfWeek() != weekday)
            continue;
        QDateTime moment = momentOn(day, chosen, zone);
        if (moment <= at)
            return moment;
    }
    return {};
}

QDateTime Calendar::nextDue(const QDateTime& at) const {
    const QTimeZone zone = at.timeZone();
    const QDate today = at.toTimeZone(zone).date();
    // This mirrors lastDue, scanning oldest first for the earliest moment at or after `at`.
    for (QDate day = today.addDays(-1); day <= today.addDays(8); day = day.addDays(1)) {
        if (weekday != 0 && day.dayOfWeek() != weekday)
            continue;
        QDateTime moment = momentOn(day, chosen, zone);
        if (moment >= at)
            return moment;
    }
    return {};
}

QString dueText(const QDateTime& due, const QDateTime& now) {
    const QLocale locale;
    const QDateTime local = due.toTimeZone(now.timeZone());
    const QTime t = local.time();
    // A whole minute uses the short form ("11:30 PM"); otherwise the seconds are shown.
    QString text = t.second() == 0 ? locale.toString(t, QLocale::ShortFormat)
                                   : locale.toString(t, longTimeFormat(locale));
    // Calendar days from due's local date to now's: a due Sunday seen on Wednesday gives 3, " on
    // Sunday". Zero or negative adds no day.
    const qint64 daysAgo = local.date().daysTo(now.date());
    if (daysAgo == 1)
        text += QStringLiteral(" yesterday");
    else if (daysAgo > 1 && daysAgo < 7)
        text += QStringLiteral(" on ") + dayName(local.date());
    else if (daysAgo >= 7)
        text += QStringLiteral(" on ") + locale.toString(local.date(), QLocale::ShortFormat);
    return text;
}

QString countdownText(std::int64_t seconds) {
    // Negative counts show as zero. 144440 gives 1 day and 58040 seconds left, so "1 day
    // 16:07:20".
    const std::int64_t s = std::max<std::int64_t>(seconds, 0);
    const std::int64_t days = s / kDay;
    QString time = FormatSeconds(std::int32_t(s % kDay));
    if (days == 0)
        return time;
    return QStringLiteral("%1 %2 %3")
        .arg(QString::number(days), days == 1 ? QStringLiteral("day") : QStringLiteral("days"),
             time);
}

} // namespace core
