/*
 * Builds and checks the text mark "pid boot start". thisProcessMark joins the current id, boot id
 * and start time, and gives empty if either of the last two is unknown. processAlive parses a
 * mark, rejects another boot, and rereads the start time of that pid: a reused id has a different
 * start.
 */
#include "platform/process_mark.h"

#include "platform/process_facts.h"

#include <QStringList>

#include <optional>

namespace platform {

namespace {

struct Mark {
    qint64 pid = 0;
    QString boot;
    quint64 start = 0;
};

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
    // Comparing with the printed number rejects forms that parse but differ, such as "042" or
    // "+42". So a valid mark is exactly what thisProcessMark writes.
    if (!pidOk || !startOk || mark.pid <= 0 || parts[0] != QString::number(mark.pid) ||
        parts[2] != QString::number(mark.start))
        return std::nullopt;
    return mark;
}

} // namespace

QString thisProcessMark() {
    const qint64 pid = process::currentId();
    const QString boot = process::bootId();
    const std::optional<quint64> start = process::startOf(pid);
    if (boot.isEmpty() || !start)
        return {};
    return QStringLiteral("%1 %2 %3").arg(pid).arg(boot).arg(*start);
}

bool processAlive(const QString& text) {
    const std::optional<Mark> mark = parse(text);
    // An empty current boot id never matches, since parse refuses an empty boot.
    if (!mark || mark->boot != process::bootId())
        return false;
    const std::optional<quint64> start = process::startOf(mark->pid);
    return start && *start == mark->start;
}

bool isProcessMark(const QString& mark) {
    return parse(mark).has_value();
}

} // namespace platform
