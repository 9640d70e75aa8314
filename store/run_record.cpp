#include "store/run_record.h"

#include <QHash>
#include <QLocale>

#include <algorithm>
#include <limits>
#include <optional>

namespace store {

namespace {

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
    return t.isValid() ? t.toOffsetFromUtc(t.offsetFromUtc()).toString(Qt::ISODate) : QString();
}

QString plain(const QDateTime& t) {
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Stamps keep whole seconds: a run is known by the second it began.
bool sameSecond(const QDateTime& a, const QDateTime& b) {
    return a.isValid() && b.isValid() && a.toSecsSinceEpoch() == b.toSecsSinceEpoch();
}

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

    QString problem;

    bool has(const char* key) const { return values_.contains(key); }

    QString text(const char* key) {
        const auto at = values_.constFind(key);
        if (at != values_.cend())
            return *at;
        fail(QStringLiteral("it has no %1").arg(QLatin1String(key)));
        return {};
    }
    // A moment, or nothing when empty.
    QDateTime moment(const char* key) {
        const QString value = text(key);
        if (value.isEmpty())
            return {};
        const QDateTime t = QDateTime::fromString(value, Qt::ISODate);
        if (!t.isValid())
            fail(QStringLiteral("its %1 is not a date and time").arg(QLatin1String(key)));
        return t.toLocalTime();
    }
    qint64 count(const char* key, qint64 most) {
        const QString value = text(key);
        const bool digits =
            !value.isEmpty() && value.size() <= 18 &&
            std::all_of(value.begin(), value.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        if (digits && value.toLongLong() <= most)
            return value.toLongLong();
        fail(QStringLiteral("its %1 is not a count").arg(QLatin1String(key)));
        return 0;
    }
    bool yesNo(const char* key) {
        const QString value = text(key);
        if (value != QLatin1String("yes") && value != QLatin1String("no"))
            fail(QStringLiteral("its %1 is neither yes nor no").arg(QLatin1String(key)));
        return value == QLatin1String("yes");
    }
    RunRecord::How how(const char* key) {
        const std::optional<RunRecord::How> how = howFrom(text(key));
        if (!how)
            fail(QStringLiteral("its %1 is no way of running").arg(QLatin1String(key)));
        return how.value_or(RunRecord::How::Window);
    }
    void fail(const QString& why) {
        if (problem.isEmpty())
            problem = why;
    }

private:
    QHash<QByteArray, QString> values_;
};

// The lines of a stored record by key; a line that is no "key=value" makes it unreadable. Of
// a key given twice the later line counts, as one appended by hand is meant to.
std::optional<QHash<QByteArray, QString>> fieldsOf(const QByteArray& text, QString* problem) {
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
    const QList<QByteArray> lines = text.chopped(1).split('\n');
    for (const QByteArray& line : lines) {
        const qsizetype eq = line.indexOf('=');
        if (eq <= 0) {
            *problem = QStringLiteral("a line of it is not \"name=value\"");
            return std::nullopt;
        }
        values.insert(line.left(eq), QString::fromUtf8(line.mid(eq + 1)));
    }
    return values;
}

// The last run that ended, the run under way, and what the schedule keeps, from `in`.
void readFields(Fields& in, RunRecord& r) {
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
    if (r.started.isValid() != r.ended.isValid())
        in.fail(r.started.isValid() ? QStringLiteral("its run has no end")
                                    : QStringLiteral("it has an end without a run"));
    // Records of earlier versions know no run under way.
    if (in.has("running") || in.has("runningHow")) {
        r.runningSince = in.moment("running");
        if (r.runningSince.isValid())
            r.runningHow = in.how("runningHow");
        else if (!in.text("runningHow").isEmpty())
            in.fail(QStringLiteral("its runningHow has no running"));
    }
}

} // namespace

int RunRecord::statusCode() const {
    if (!unreadable.isEmpty() || runDidNotFinish())
        return 1;
    if (!hasRun() && !missedDue.isValid())
        return 3;
    return wentWell() && !missedDue.isValid() ? 0 : 1;
}

QString RunRecord::statusText() const {
    if (!unreadable.isEmpty())
        return QStringLiteral("The record of the last run cannot be read: %1%2")
            .arg(unreadable,
                 unreadable.endsWith(QLatin1Char('.')) ? QString() : QStringLiteral("."));
    QStringList lines;
    if (runDidNotFinish())
        lines << QStringLiteral("Not finished: the run of %1 (%2) did not finish; it was cut "
                                "short before its end.")
                     .arg(plain(runningSince), howText(runningHow));
    else if (runningSince.isValid())
        lines << QStringLiteral("Running: a run (%1) has been under way since %2.")
                     .arg(howText(runningHow), plain(runningSince));
    if (hasRun()) {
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
    if (missedDue.isValid())
        lines << QStringLiteral("Missed: the scheduled copy due %1 did not run%2, and no copy "
                                "has gone well since.")
                     .arg(plain(missedDue), missedCount > 1
                                                ? QStringLiteral(" (%1 missed)").arg(missedCount)
                                                : QString());
    return lines.join(QLatin1Char('\n'));
}

QString RunRecord::shortText(const QDateTime& now) const {
    if (!unreadable.isEmpty())
        return QStringLiteral("The record of the last run cannot be read");
    const QLocale locale;
    auto when = [&](const QDateTime& t) {
        const QDateTime local = t.toLocalTime();
        const qint64 days = local.date().daysTo(now.date());
        const QString day = days == 0   ? QStringLiteral("today")
                            : days == 1 ? QStringLiteral("yesterday")
                                        : locale.toString(local.date(), QLocale::ShortFormat);
        return day + QLatin1Char(' ') + locale.toString(local.time(), QLocale::ShortFormat);
    };
    QStringList lines;
    if (runDidNotFinish())
        lines << QStringLiteral("Not finished: the copy of %1").arg(when(runningSince));
    else if (runningSince.isValid())
        lines << QStringLiteral("Copying since %1").arg(when(runningSince));
    if (missedDue.isValid())
        lines << QStringLiteral("Missed: the copy due %1").arg(when(missedDue));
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

RunRecord RunRecord::ofRun(How how, const QDateTime& started, const QDateTime& ended,
                           const core::CopyTally& tally, bool stopped) {
    RunRecord run;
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

void RunRecord::beginRun(How way, const QDateTime& when) {
    runningSince = when;
    runningHow = way;
    runningAlive = true;
}

void RunRecord::recordRun(const RunRecord& run) {
    started = run.started;
    ended = run.ended;
    how = run.how;
    copied = run.copied;
    unchanged = run.unchanged;
    notCopied = run.notCopied;
    stopped = run.stopped;
    logProblem = run.logProblem;
    if (wentWell()) {
        missedDue = {};
        missedCount = 0;
    }
    // A run that began after this one is still under way, or was cut short: it stays.
    if (sameSecond(runningSince, run.started) && runningHow == run.how) {
        runningSince = {};
        runningAlive = false;
    }
}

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
    put("runningHow", runningSince.isValid() ? howText(runningHow) : QString());
    put("missedDue", stamp(missedDue));
    put("missedCount", QString::number(missedCount));
    put("timerSeen", stamp(timerSeen));
    return out;
}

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
