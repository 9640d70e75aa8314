#include "platform/process_mark.h"

#include <QSettings>
#include <QStringList>
#include <QSysInfo>

#include <optional>
#include <windows.h>

namespace platform {

// On Windows a mark is "<process id> <machine>-<boot> <creation time>": the machine's own id
// with the count of its boots where Windows keeps one, and the moment the process was made, in
// the system's 100-nanosecond units, which no later process with the same id shares.

namespace {

struct Mark {
    qint64 pid = 0;
    QString boot;
    quint64 start = 0;
};

QString bootId() {
    const QByteArray machine = QSysInfo::machineUniqueId();
    if (machine.isEmpty())
        return {};
    const QSettings memory(QStringLiteral("HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\"
                                          "Session Manager\\Memory Management\\"
                                          "PrefetchParameters"),
                           QSettings::NativeFormat);
    const QString boots = memory.value(QStringLiteral("BootId")).toString();
    return QString::fromLatin1(machine) + QLatin1Char('-') +
           (boots.isEmpty() ? QStringLiteral("0") : boots);
}

std::optional<quint64> startOf(qint64 pid) {
    HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (!process)
        return std::nullopt;
    FILETIME created{}, ended{}, kernel{}, user{};
    const bool known = ::GetProcessTimes(process, &created, &ended, &kernel, &user) != 0;
    DWORD code = 0;
    const bool running = ::GetExitCodeProcess(process, &code) != 0 && code == STILL_ACTIVE;
    ::CloseHandle(process);
    // A process that has ended but whose handle someone still holds is no longer alive.
    if (!known || !running)
        return std::nullopt;
    return (quint64(created.dwHighDateTime) << 32) | created.dwLowDateTime;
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
    const qint64 pid = ::GetCurrentProcessId();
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
