/*
 * Turns a RunRecord into its stored text and back, and into the status lines shown to the user.
 * toText writes one "key=value" line per field, with destinations numbered from 1. fromText splits
 * the lines by key with fieldsOf, then readFields pulls each field through a Fields reader that
 * keeps only the first problem. Any problem gives a record holding nothing but `unreadable`. ofRun
 * makes a record of one finished run from its tally; recordRun merges such a record into the
 * stored one, while beginRun marks a run under way. statusCode, statusText and shortText read the
 * merged result.
 */
#include "store/run_record.h"

#include "core/history_log.h"
#include "platform/process_mark.h"

#include <QHash>
#include <QLocale>

#include <algorithm>
#include <limits>
#include <optional>

namespace store {

namespace {

// Window leaves the switch for the shared return, so every How has a text while the switch still
// names each value.
QString howText(RunRecord::How how) {
    switch (how) {
    case RunRecord::How::Automatic:
        return QStringLiteral("automatic");
    case RunRecord::How::CommandLine:
        return QStringLiteral("command line");
    case RunRecord::How::Window:
        break;
    }
    return QStringLiteral("window");
}

// The inverse of howText, tried against each of the three texts; an unknown or empty text gives no
// value, which Fields::how reports as a problem.
std::optional<RunRecord::How> howFrom(const QString& text) {
    for (const auto how :
         {RunRecord::How::Window, RunRecord::How::Automatic, RunRecord::How::CommandLine}) {
        if (text == howText(how))
            return how;
    }
    return std::nullopt;
}

// With the offset it was taken at, so that a record read in another time zone still means
// the same moment.
QString stamp(const QDateTime& t) {
    // At a fixed offset, ISO text carries that offset with the time; an invalid moment is written
    // as an empty value, which Fields::moment reads back as none.
    return t.isValid() ? t.toOffsetFromUtc(t.offsetFromUtc()).toString(Qt::ISODate) : QString();
}

QString plain(const QDateTime& t) {
    // Local wall time without an offset: for text shown to the user, never for the stored record.
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Stamps keep whole seconds: a run is known by the second it began.
bool sameSecond(const QDateTime& a, const QDateTime& b) {
    // For example, 10:00:00.900 and 10:00:00.100 of the same day count as the same second; an
    // invalid stamp never matches.
    return a.isValid() && b.isValid() && a.toSecsSinceEpoch() == b.toSecsSinceEpoch();
}

// "today 09:00", "yesterday 17:45", or the date and the time, as of `now`.
QString dayAndTime(const QDateTime& t, const QDateTime& now) {
    const QLocale locale;
    const QDateTime local = t.toLocalTime();
    // Counts calendar days between the dates, not 24-hour spans: a run at 23:59 is already
    // "yesterday" two minutes later.
    const qint64 days = local.date().daysTo(now.date());
    const QString day = days == 0   ? QStringLiteral("today")
                        : days == 1 ? QStringLiteral("yesterday")
                                    : locale.toString(local.date(), QLocale::ShortFormat);
    return day + QLatin1Char(' ') + locale.toString(local.time(), QLocale::ShortFormat);
}

// "today 07:20", "yesterday 07:20", "3 days ago", as of `now`.
QString ago(const QDateTime& t, const QDateTime& now) {
    // Under two days it uses dayAndTime; a time later than `now` gives a negative count and goes
    // there too.
    const qint64 days = t.toLocalTime().date().daysTo(now.date());
    if (days < 2)
        return dayAndTime(t, now);
    // For example, 3 days gives "3 days ago", the number in the locale's digits.
    return QStringLiteral("%1 days ago").arg(QLocale().toString(days));
}

// A destination's text in a record line: '%' and line ends escaped, so that any path keeps to
// its line and reads back as it was.
QString escapedPath(const QString& path) {
    // '%' must be escaped first, or the '%' of "%0A" would be escaped again; unescapedPath's
    // percent decoding undoes all three.
    QString out = path;
    return out.replace(QLatin1Char('%'), QLatin1String("%25"))
        .replace(QLatin1Char('\n'), QLatin1String("%0A"))
        .replace(QLatin1Char('\r'), QLatin1String("%0D"));
}

QString unescapedPath(const QString& text) {
    // Percent decoding works on bytes, so the text goes to UTF-8 and back.
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text.toUtf8()));
}

// Destinations behind that the short text names; the rest are counted.
constexpr qsizetype kBehindNamed = 3;

// With troubleFirst, failures lead when there are any: copied 5, unchanged 2, not copied 1 gives
// "1 not copied, 5 copied, 2 unchanged", else "5 copied, 2 unchanged, 1 not copied". Unchanged is
// left out at 0.
QString counts(const RunRecord& r, bool troubleFirst) {
    const QLocale locale;
    const QString copied = QStringLiteral("%1 copied").arg(locale.toString(r.copied));
    const QString notCopied = QStringLiteral("%1 not copied").arg(locale.toString(r.notCopied));
    QStringList parts{copied};
    if (r.unchanged > 0)
        parts << QStringLiteral("%1 unchanged").arg(locale.toString(r.unchanged));
    if (troubleFirst && r.notCopied > 0)
        parts.prepend(notCopied);
    else
        parts << notCopied;
    return parts.join(QLatin1String(", "));
}

// The fields of a stored record, each read in the one form the record is written in. The
// first field that is missing or not in that form is kept as the problem; what is read after
// it does not matter.
class Fields {
public:
    explicit Fields(QHash<QByteArray, QString> values)
        : values_(std::move(values)) {}

    // Empty while every field read so far was in form; fail sets it once, and later failures never
    // overwrite it.
    QString problem;

    bool has(const char* key) const { return values_.contains(key); }
    bool has(const QByteArray& key) const { return values_.contains(key); }

    // A missing key records a problem and reads as empty text, so reading goes on and the first
    // fault is the one told.
    QString text(const char* key) {
        const auto at = values_.constFind(key);
        if (at != values_.cend())
            return *at;
        fail(QStringLiteral("it has no %1").arg(QLatin1String(key)));
        return {};
    }
    // A moment, or nothing when empty.
    QDateTime moment(const char* key) {
        // An empty value is an allowed "none"; only non-empty text that ISO parsing rejects is a
        // problem.
        const QString value = text(key);
        if (value.isEmpty())
            return {};
        const QDateTime t = QDateTime::fromString(value, Qt::ISODate);
        if (!t.isValid())
            fail(QStringLiteral("its %1 is not a date and time").arg(QLatin1String(key)));
        // Returned in local time, the way the rest of the record is shown.
        return t.toLocalTime();
    }
    qint64 count(const char* key, qint64 most) {
        const QString value = text(key);
        // Only plain ASCII digits, at most 18 of them, which always fit a qint64 (its maximum has
        // 19): "42" reads 42, while "-1", "+3" or "4 2" fail and read 0.
        const bool digits =
            !value.isEmpty() && value.size() <= 18 &&
            std::all_of(value.begin(), value.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        // `most` bounds the count to the type its caller narrows it to, such as int for
        // missedCount.
        if (digits && value.toLongLong() <= most)
            return value.toLongLong();
        fail(QStringLiteral("its %1 is not a count").arg(QLatin1String(key)));
        return 0;
    }
    bool yesNo(const char* key) {
        const QString value = text(key);
        // Only the exact lowercase words pass; anything else fails and reads as false.
        if (value != QLatin1String("yes") && value != QLatin1String("no"))
            fail(QStringLiteral("its %1 is neither yes nor no").arg(QLatin1String(key)));
        return value == QLatin1String("yes");
    }
    RunRecord::How how(const char* key) {
        const std::optional<RunRecord::How> how = howFrom(text(key));
        if (!how)
            fail(QStringLiteral("its %1 is no way of running").arg(QLatin1String(key)));
        // The default only fills the field; fromText drops any record with a problem.
        return how.value_or(RunRecord::How::Window);
    }
    void fail(const QString& why) {
        if (problem.isEmpty())
            problem = why;
    }

private:
    QHash<QByteArray, QString> values_;
};

// The lines of a stored record by key; a line that is no "key=value", or a key given twice
// (which of the two would be meant?), makes it unreadable.
std::optional<QHash<QByteArray, QString>> fieldsOf(const QByteArray& text, QString* problem) {
    // An empty text is unreadable, not an empty record.
    if (text.isEmpty()) {
        *problem = QStringLiteral("it is empty");
        return std::nullopt;
    }
    // Every record ends with a line feed: one without was cut off.
    if (!text.endsWith('\n')) {
        *problem = QStringLiteral("its last line is cut off");
        return std::nullopt;
    }
    QHash<QByteArray, QString> values;
    // The final line feed is chopped off so that split gives no empty last line; an empty line
    // inside still fails the '=' test.
    const QList<QByteArray> lines = text.chopped(1).split('\n');
    for (const QByteArray& line : lines) {
        const qsizetype eq = line.indexOf('=');
        // eq is 0 for a line with no key and -1 for one with no '='; both fail. Only the first '='
        // splits, so a value may hold '='.
        if (eq <= 0) {
            *problem = QStringLiteral("a line of it is not \"name=value\"");
            return std::nullopt;
        }
        if (values.contains(line.left(eq))) {
            *problem =
                QStringLiteral("its %1 is given twice").arg(QString::fromUtf8(line.left(eq)));
            return std::nullopt;
        }
        // Keys stay bytes to match the ASCII keys Fields asks for; values are decoded from UTF-8
        // as toText encoded them.
        values.insert(line.left(eq), QString::fromUtf8(line.mid(eq + 1)));
    }
    return values;
}

// The destinations runs went through, where the record has them (records of earlier versions
// do not): their count, then for each its text and its last good and failed runs.
void readDestinations(Fields& in, RunRecord& r) {
    // Without the key the record has no destinations, and that is no problem; with it, its count
    // bounds the numbered keys read.
    if (!in.has("destinations"))
        return;
    const qint64 count = in.count("destinations", std::numeric_limits<int>::max());
    // Stops at the first problem, so a large count stated in a bad record does not drive a long
    // run of failing reads.
    for (qint64 i = 1; i <= count && in.problem.isEmpty(); ++i) {
        // Numbered from 1 as toText numbers them, e.g. "destination2", "destination2LastGood",
        // "destination2Failed", "destination2Why".
        const QByteArray key = "destination" + QByteArray::number(i);
        const QString path = unescapedPath(in.text(key.constData()));
        RunRecord::Destination d;
        d.lastGood = in.moment((key + "LastGood").constData());
        d.failed = in.moment((key + "Failed").constData());
        d.why = in.text((key + "Why").constData());
        // Each path must be non-empty, named once, and carry at least one of its two run stamps.
        if (path.isEmpty() || r.destinations.count(path) > 0)
            in.fail(QStringLiteral("its %1 is empty or named twice").arg(QLatin1String(key)));
        else if (!d.lastGood.isValid() && !d.failed.isValid())
            in.fail(QStringLiteral("its %1 has no run").arg(QLatin1String(key)));
        r.destinations[path] = d;
    }
}

// The last run that ended, the run under way, and what the schedule keeps, from `in`.
void readFields(Fields& in, RunRecord& r) {
    // Each of these fields must be present and in form; a missing one does not stop the later
    // reads, but only the first problem is kept.
    r.started = in.moment("started");
    r.ended = in.moment("ended");
    r.how = in.how("how");
    r.copied = in.count("copied", std::numeric_limits<qint64>::max());
    r.unchanged = in.count("unchanged", std::numeric_limits<qint64>::max());
    r.notCopied = in.count("notCopied", std::numeric_limits<qint64>::max());
    r.stopped = in.yesNo("stopped");
    r.logProblem = in.text("logProblem");
    r.missedDue = in.moment("missedDue");
    r.missedCount = int(in.count("missedCount", std::numeric_limits<int>::max()));
    r.timerSeen = in.moment("timerSeen");
    readDestinations(in, r);
    // The last run has both a start and an end, or neither.
    if (r.started.isValid() != r.ended.isValid())
        in.fail(r.started.isValid() ? QStringLiteral("its run has no end")
                                    : QStringLiteral("it has an end without a run"));
    // Records of earlier versions know no run under way.
    if (in.has("running") || in.has("runningHow")) {
        // toText writes both keys, empty when no run is under way, so an empty running beside a
        // non-empty runningHow is a problem.
        r.runningSince = in.moment("running");
        if (r.runningSince.isValid())
            r.runningHow = in.how("runningHow");
        else if (!in.text("runningHow").isEmpty())
            in.fail(QStringLiteral("its runningHow has no running"));
    }
    // A process mark only goes with a run under way, and it must be in the form
    // platform::isProcessMark accepts.
    if (in.has("runningProcess")) {
        r.runningProcess = in.text("runningProcess");
        if (!r.runningProcess.isEmpty() &&
            (!r.runningSince.isValid() || !platform::isProcessMark(r.runningProcess)))
            in.fail(QStringLiteral("its runningProcess is no process of a run under way"));
    }
}

} // namespace

// 1 for an unreadable record or a run cut short; 3 when nothing has run, none was missed and none
// is behind; otherwise 0 only when the last run went well with no missed copy and no destination
// behind, else 1.
int RunRecord::statusCode() const {
    if (!unreadable.isEmpty() || runDidNotFinish())
        return 1;
    const bool behind = std::any_of(destinations.begin(), destinations.end(),
                                    [](const auto& d) { return d.second.behind(); });
    if (!hasRun() && !missedDue.isValid() && !behind)
        return 3;
    return wentWell() && !missedDue.isValid() && !behind ? 0 : 1;
}

// `except` is left out. Each line tells when the destination was last copied, relative to now, or
// that it never was, then when and why it failed.
QStringList RunRecord::behindLines(const QDateTime& now, const QString& except) const {
    QStringList lines;
    for (const auto& [path, d] : destinations) {
        if (!d.behind() || path == except)
            continue;
        QString line =
            QStringLiteral("%1: %2; failed %3")
                .arg(core::escapeControls(path),
                     d.lastGood.isValid() ? QStringLiteral("last copied ") + ago(d.lastGood, now)
                                          : QStringLiteral("never copied"),
                     dayAndTime(d.failed, now));
        if (!d.why.isEmpty())
            line += QLatin1String(": ") + core::escapeControls(d.why);
        lines << line;
    }
    return lines;
}

// One line per fact, joined by line feeds. A period ends the unreadable reason only when it has
// none of its own.
QString RunRecord::statusText(const QDateTime& now) const {
    if (!unreadable.isEmpty())
        return QStringLiteral("The record of the last run cannot be read: %1%2")
            .arg(unreadable,
                 unreadable.endsWith(QLatin1Char('.')) ? QString() : QStringLiteral("."));
    QStringList lines;
    // runDidNotFinish comes first; otherwise a valid runningSince means a run is under way now.
    if (runDidNotFinish())
        lines << QStringLiteral("Not finished: the run of %1 (%2) did not finish; it was cut "
                                "short before its end.")
                     .arg(plain(runningSince), howText(runningHow));
    else if (runningSince.isValid())
        lines << QStringLiteral("Running: a run (%1) has been under way since %2.")
                     .arg(howText(runningHow), plain(runningSince));
    if (hasRun()) {
        // The full text keeps copied first (troubleFirst false), unlike shortText.
        QString line = QStringLiteral("Last copy: %1 to %2 (%3): %4.")
                           .arg(plain(started), ended.toString(QStringLiteral("HH:mm:ss")),
                                howText(how), counts(*this, false));
        if (stopped)
            line += QStringLiteral(" It was stopped before the end.");
        if (!logProblem.isEmpty())
            line += QStringLiteral(" History lines were lost: ") + logProblem;
        lines << line;
    } else {
        lines << (runningSince.isValid() ? QStringLiteral("No copy run before it is recorded.")
                                         : QStringLiteral("No copy run is recorded."));
    }
    for (const QString& behind : behindLines(now))
        lines << QStringLiteral("Behind: ") + behind;
    // More than one miss is counted in brackets: 3 gives " (3 missed)"; a single miss adds
    // nothing.
    if (missedDue.isValid())
        lines << QStringLiteral("Missed: the scheduled copy due %1 did not run%2, and no copy "
                                "has gone well since.")
                     .arg(plain(missedDue), missedCount > 1
                                                ? QStringLiteral(" (%1 missed)").arg(missedCount)
                                                : QString());
    return lines.join(QLatin1Char('\n'));
}

// Briefer than statusText: every time is told relative to `now`, with no reasons and no process.
QString RunRecord::shortText(const QDateTime& now) const {
    if (!unreadable.isEmpty())
        return QStringLiteral("The record of the last run cannot be read");
    auto when = [&now](const QDateTime& t) {
        return dayAndTime(t, now);
    };
    QStringList lines;
    if (runDidNotFinish())
        lines << QStringLiteral("Not finished: the copy of %1").arg(when(runningSince));
    else if (runningSince.isValid())
        lines << QStringLiteral("Copying since %1").arg(when(runningSince));
    if (missedDue.isValid())
        lines << QStringLiteral("Missed: the copy due %1").arg(when(missedDue));
    // Where the last run went well, the destinations an earlier one failed in, which it did
    // not copy to: a few by name, as a long list would bury the rest.
    qsizetype behind = 0;
    for (const auto& [path, d] : destinations) {
        // The count only rises when the last run went well and the destination is behind: with 5
        // behind, 3 are named, and one line says "2 more destinations".
        if (wentWell() && d.behind() && ++behind <= kBehindNamed)
            lines << QStringLiteral("Behind: %1, failed %2")
                         .arg(core::escapeControls(path), when(d.failed));
    }
    if (behind > kBehindNamed)
        lines << QStringLiteral("Behind: %1 more destinations")
                     .arg(QLocale().toString(behind - kBehindNamed));
    if (hasRun()) {
        QString line = QStringLiteral("Last copy: %1, %2").arg(when(started), counts(*this, true));
        if (stopped)
            line += QStringLiteral(", stopped");
        if (!logProblem.isEmpty())
            line += QStringLiteral(", history lines lost");
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

// Each destination in the tally is stamped with the run's start: as good when none of its copies
// failed, else as failed with the tally's reason. That start is the second that run_notice
// compares failures against.
RunRecord RunRecord::ofRun(How how, const QDateTime& started, const QDateTime& ended,
                           const core::CopyTally& tally, bool stopped, bool wholePlan) {
    RunRecord run;
    run.wholePlan = wholePlan;
    for (const auto& [path, end] : tally.destinations) {
        Destination& d = run.destinations[path];
        if (end.failed == 0) {
            d.lastGood = started;
        } else {
            d.failed = started;
            d.why = end.reason;
        }
    }
    run.how = how;
    run.started = started;
    run.ended = ended;
    run.copied = tally.copied;
    run.unchanged = tally.unchanged;
    run.notCopied = tally.failed;
    run.stopped = stopped;
    run.logProblem = tally.logProblem;
    return run;
}

// runningAlive is set here and cleared in recordRun; toText does not write it.
void RunRecord::beginRun(How way, const QDateTime& when, const QString& process) {
    runningSince = when;
    runningHow = way;
    runningProcess = process;
    runningAlive = true;
}

// Merges a finished run into this stored record, keeping what it does not replace.
void RunRecord::recordRun(const RunRecord& run) {
    started = run.started;
    ended = run.ended;
    how = run.how;
    copied = run.copied;
    unchanged = run.unchanged;
    notCopied = run.notCopied;
    stopped = run.stopped;
    logProblem = run.logProblem;
    // A whole run that went through names every destination still in the lists.
    if (run.wholePlan && !run.stopped)
        std::erase_if(destinations,
                      [&run](const auto& d) { return run.destinations.count(d.first) == 0; });
    // A failure keeps the earlier lastGood so "last copied" can still be told; a good run clears
    // failed and why.
    for (const auto& [path, d] : run.destinations) {
        Destination& mine = destinations[path];
        if (d.behind()) {
            mine.failed = d.failed;
            mine.why = d.why;
        } else {
            mine = Destination{d.lastGood, {}, {}};
        }
    }
    // A run that went well makes any missed schedule old news.
    if (wentWell()) {
        missedDue = {};
        missedCount = 0;
    }
    // A run that began after this one is still under way, or was cut short: it stays.
    if (sameSecond(runningSince, run.started) && runningHow == run.how) {
        runningSince = {};
        runningProcess.clear();
        runningAlive = false;
    }
}

// Fields are written in a fixed order, though fromText finds them by key.
QByteArray RunRecord::toText() const {
    QByteArray out;
    auto put = [&out](const char* key, const QString& value) {
        out += key;
        out += '=';
        // One value a line, whatever the text of a problem holds.
        out += QString(value).replace(QLatin1Char('\n'), QLatin1Char(' ')).toUtf8();
        out += '\n';
    };
    put("started", stamp(started));
    put("ended", stamp(ended));
    put("how", howText(how));
    put("copied", QString::number(copied));
    put("unchanged", QString::number(unchanged));
    put("notCopied", QString::number(notCopied));
    put("stopped", stopped ? QStringLiteral("yes") : QStringLiteral("no"));
    put("logProblem", logProblem);
    // Before the last line: a record cut off at a line's end still lacks a field it must have.
    put("running", stamp(runningSince));
    // Both keys are always written, empty when no run is under way, so readFields finds them and
    // checks them together.
    put("runningHow", runningSince.isValid() ? howText(runningHow) : QString());
    put("runningProcess", runningSince.isValid() ? runningProcess : QString());
    put("missedDue", stamp(missedDue));
    put("missedCount", QString::number(missedCount));
    // Written only when there are any, in the map's key order, numbered from 1.
    if (!destinations.empty()) {
        put("destinations", QString::number(destinations.size()));
        int i = 0;
        for (const auto& [path, d] : destinations) {
            const QByteArray key = "destination" + QByteArray::number(++i);
            put(key.constData(), escapedPath(path));
            put((key + "LastGood").constData(), stamp(d.lastGood));
            put((key + "Failed").constData(), stamp(d.failed));
            put((key + "Why").constData(), d.why);
        }
    }
    put("timerSeen", stamp(timerSeen));
    return out;
}

// Any problem, whether from splitting the lines or from a field, gives a new record with only
// `unreadable` set, so no half-read value is ever used.
RunRecord RunRecord::fromText(const QByteArray& text) {
    RunRecord r;
    QString problem;
    if (const auto values = fieldsOf(text, &problem)) {
        Fields fields(*values);
        readFields(fields, r);
        problem = fields.problem;
    }
    if (problem.isEmpty())
        return r;
    RunRecord unreadable;
    unreadable.unreadable = problem;
    return unreadable;
}

} // namespace store
