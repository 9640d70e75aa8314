#include "platform/process_facts.h"

#include <QFile>

#include <unistd.h>

namespace platform::process {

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

qint64 currentId() {
    return ::getpid();
}

} // namespace platform::process
