#include "platform/process_facts.h"

#include <QSettings>
#include <QSysInfo>

#include <windows.h>

// A mark is "<process id> <machine>-<boot> <creation time>": the machine's own id
// with the count of its boots where Windows keeps one, and the moment the process was made, in
// the system's 100-nanosecond units, which no later process with the same id shares.

namespace platform::process {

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

qint64 currentId() {
    return ::GetCurrentProcessId();
}

} // namespace platform::process
