#include "store/run_record.h"

#include "core/state_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QLockFile>
#include <QSaveFile>

namespace store {

namespace {

const QString kFileName = QStringLiteral("Replicanto-last-run");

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

RunRecord::How howFrom(const QString& text) {
    if (text == QLatin1String("automatic"))
        return RunRecord::How::Automatic;
    if (text == QLatin1String("command line"))
        return RunRecord::How::CommandLine;
    return RunRecord::How::Window;
}

// With the offset it was taken at, so that a record read in another time zone still means
// the same moment.
QString stamp(const QDateTime& t) {
    return t.isValid() ? t.toOffsetFromUtc(t.offsetFromUtc()).toString(Qt::ISODate) : QString();
}

QDateTime stampFrom(const QString& text) {
    const QDateTime t = QDateTime::fromString(text, Qt::ISODate);
    return t.isValid() ? t.toLocalTime() : QDateTime();
}

QString plain(const QDateTime& t) {
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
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
    return parts.join(QStringLiteral(", "));
}

QByteArray serialised(const RunRecord& r) {
    QByteArray out;
    auto put = [&out](const char* key, const QString& value) {
        out += key;
        out += '=';
        // One value a line, whatever the text of a problem holds.
        out += QString(value).replace(QLatin1Char('\n'), QLatin1Char(' ')).toUtf8();
        out += '\n';
    };
    put("started", stamp(r.started));
    put("ended", stamp(r.ended));
    put("how", howText(r.how));
    put("copied", QString::number(r.copied));
    put("unchanged", QString::number(r.unchanged));
    put("notCopied", QString::number(r.notCopied));
    put("stopped", r.stopped ? QStringLiteral("yes") : QStringLiteral("no"));
    put("logProblem", r.logProblem);
    put("missedDue", stamp(r.missedDue));
    put("missedCount", QString::number(r.missedCount));
    put("timerSeen", stamp(r.timerSeen));
    return out;
}

RunRecord parsed(const QByteArray& bytes) {
    RunRecord r;
    for (const QByteArray& line : bytes.split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq <= 0)
            continue;
        const QByteArray key = line.left(eq);
        const QString value = QString::fromUtf8(line.mid(eq + 1));
        if (key == "started")
            r.started = stampFrom(value);
        else if (key == "ended")
            r.ended = stampFrom(value);
        else if (key == "how")
            r.how = howFrom(value);
        else if (key == "copied")
            r.copied = value.toLongLong();
        else if (key == "unchanged")
            r.unchanged = value.toLongLong();
        else if (key == "notCopied")
            r.notCopied = value.toLongLong();
        else if (key == "stopped")
            r.stopped = value == QLatin1String("yes");
        else if (key == "logProblem")
            r.logProblem = value;
        else if (key == "missedDue")
            r.missedDue = stampFrom(value);
        else if (key == "missedCount")
            r.missedCount = value.toInt();
        else if (key == "timerSeen")
            r.timerSeen = stampFrom(value);
    }
    return r;
}

} // namespace

int RunRecord::statusCode() const {
    if (!hasRun() && !missedDue.isValid())
        return 3;
    return wentWell() && !missedDue.isValid() ? 0 : 1;
}

QString RunRecord::statusText() const {
    QStringList lines;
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
        lines << QStringLiteral("No copy run is recorded.");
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
}

RunRecordFile::RunRecordFile(QString path)
    : path_(std::move(path)) {}

QString RunRecordFile::defaultPath() {
    return core::stateFolderPath() + QLatin1Char('/') + kFileName;
}

RunRecord RunRecordFile::read() const {
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parsed(file.read(qint64(64) * 1024));
}

QString RunRecordFile::recordRun(const RunRecord& run) const {
    return update([&](RunRecord& r) { r.recordRun(run); });
}

QString RunRecordFile::recordMissed(const QDateTime& due) const {
    return update([&](RunRecord& r) {
        r.missedDue = due;
        ++r.missedCount;
    });
}

QString RunRecordFile::recordTimerSeen(const QDateTime& when) const {
    return update([&](RunRecord& r) { r.timerSeen = when; });
}

QString RunRecordFile::updateWith(const std::function<void(RunRecord&)>& change) const {
    const QString folder = QFileInfo(path_).absolutePath();
    // What only this user should see, as the history log beside it.
    if (!QFileInfo::exists(folder)) {
        if (!QDir().mkpath(folder))
            return QStringLiteral("The folder %1 could not be made.").arg(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Writers take turns (a window and a command-line run may end together); readers need not.
    QLockFile lock(path_ + QLatin1String(".lock"));
    lock.setStaleLockTime(10000);
    // A writer that holds on longer is not waited for: a record written alongside is better
    // than none.
    (void)lock.tryLock(2000);
    RunRecord record = read();
    change(record);
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("The run record %1 could not be written: %2")
            .arg(path_, file.errorString());
    file.write(serialised(record));
    if (!file.commit())
        return QStringLiteral("The run record %1 could not be written: %2")
            .arg(path_, file.errorString());
    return {};
}

} // namespace store
