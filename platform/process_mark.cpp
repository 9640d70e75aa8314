#include "platform/process_mark.h"

#include <QFile>
#include <QStringList>

#include <optional>
#include <unistd.h>

namespace platform {

namespace {

struct Mark {
    qint64 pid = 0;
    QString boot;
    quint64 start = 0;
};

QString bootId() {
    QFile file(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readAll().trimmed());
}

// When the process started, in clock ticks since boot: the 22nd field of /proc/PID/stat, counted
// after its name, which may hold blanks and parentheses of its own.
std::optional<quint64> startOf(qint64 pid) {
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray stat = file.readAll();
    const qsizetype nameEnd = stat.lastIndexOf(')');
    if (nameEnd < 0)
        return std::nullopt;
    // After the name: state (field 3) ... starttime (field 22).
    const QList<QByteArray> fields = stat.mid(nameEnd + 1).simplified().split(' ');
    constexpr qsizetype kStartAfterName = 22 - 3;
    if (fields.size() <= kStartAfterName)
        return std::nullopt;
    bool ok = false;
    const quint64 start = fields[kStartAfterName].toULongLong(&ok);
    return ok ? std::optional(start) : std::nullopt;
}

std::optional<Mark> parse(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(' '));
    if (parts.size() != 3 || parts[1].isEmpty())
        return std::nullopt;
    Mark mark;
    bool pidOk = false;
    bool startOk = false;
    mark.pid = parts[0].toLongLong(&pidOk);
    mark.boot = parts[1];
    mark.start = parts[2].toULongLong(&startOk);
    if (!pidOk || !startOk || mark.pid <= 0 || parts[0] != QString::number(mark.pid) ||
        parts[2] != QString::number(mark.start))
        return std::nullopt;
    return mark;
}

} // namespace

QString thisProcessMark() {
    const qint64 pid = ::getpid();
    const QString boot = bootId();
    const std::optional<quint64> start = startOf(pid);
    if (boot.isEmpty() || !start)
        return {};
    return QStringLiteral("%1 %2 %3").arg(pid).arg(boot).arg(*start);
}

bool processAlive(const QString& text) {
    const std::optional<Mark> mark = parse(text);
    if (!mark || mark->boot != bootId())
        return false;
    const std::optional<quint64> start = startOf(mark->pid);
    return start && *start == mark->start;
}

bool isProcessMark(const QString& mark) {
    return parse(mark).has_value();
}

} // namespace platform
