#include "platform/mounts.h"

#include <QDir>
#include <QHash>

#include <io.h>
#include <windows.h>

namespace platform {

// On Windows a mount is a volume where it shows: a drive's root ("D:/") or a folder that a
// volume is mounted on ("C:/Backups/Disk"). Its source is the volume's own name
// ("\\?\Volume{...}\"), the one name that stays when its letter changes; its device is the
// volume's serial number and its id a number drawn from the volume's name.

namespace {

constexpr DWORD kLongPath = 32768;

QString fromWide(const wchar_t* text) {
    return QString::fromWCharArray(text);
}

std::wstring wide(const QString& text) {
    return QDir::toNativeSeparators(text).toStdWString();
}

// The volume's own name for a mount point ("D:\" or "C:\Backups\Disk\"); empty for a share.
QString volumeName(const QString& point) {
    std::wstring path = wide(point);
    if (!path.empty() && path.back() != L'\\')
        path += L'\\';
    wchar_t name[MAX_PATH] = {};
    if (!::GetVolumeNameForVolumeMountPointW(path.c_str(), name, MAX_PATH))
        return {};
    return fromWide(name);
}

int idOf(const QString& source) {
    return int(qHash(source.toLower(), 0) & 0x7fffffff);
}

struct Information {
    QString label;
    QString type;
    DWORD serial = 0;
    bool known = false;
};

Information informationOf(const QString& root) {
    std::wstring path = wide(root);
    if (!path.empty() && path.back() != L'\\')
        path += L'\\';
    wchar_t label[MAX_PATH + 1] = {};
    wchar_t type[MAX_PATH + 1] = {};
    Information out;
    out.known = ::GetVolumeInformationW(path.c_str(), label, MAX_PATH + 1, &out.serial, nullptr,
                                        nullptr, type, MAX_PATH + 1) != 0;
    out.label = fromWide(label);
    out.type = fromWide(type);
    return out;
}

// The names Linux gives the same file systems, which the rest of the program speaks of.
QString typeName(const QString& windowsName) {
    const QString lower = windowsName.toLower();
    if (lower.startsWith(QLatin1String("fat")))
        return QStringLiteral("vfat");
    return lower;
}

// Where the volume shows: its letter and the folders it is mounted on, as Qt writes paths.
QStringList pointsOf(const wchar_t* volume) {
    DWORD needed = 0;
    std::wstring names(MAX_PATH, L'\0');
    if (!::GetVolumePathNamesForVolumeNameW(volume, names.data(), DWORD(names.size()), &needed)) {
        if (::GetLastError() != ERROR_MORE_DATA)
            return {};
        names.assign(needed, L'\0');
        if (!::GetVolumePathNamesForVolumeNameW(volume, names.data(), DWORD(names.size()), &needed))
            return {};
    }
    QStringList out;
    for (const wchar_t* p = names.c_str(); *p; p += wcslen(p) + 1)
        out << QDir::cleanPath(QDir::fromNativeSeparators(fromWide(p)));
    return out;
}

Mount mountAt(const QString& point, const QString& source) {
    const Information info = informationOf(source.isEmpty() ? point : source);
    Mount m;
    m.point = point;
    m.source = source.isEmpty() ? QDir::toNativeSeparators(point) : source;
    m.type = typeName(info.type);
    m.device = info.serial;
    m.id = idOf(m.source);
    return m;
}

} // namespace

bool mountHolds(const QString& point, const QString& path) {
    const QString p = QDir::fromNativeSeparators(path);
    if (!p.startsWith(point, Qt::CaseInsensitive))
        return false;
    return p.size() == point.size() || point.endsWith(QLatin1Char('/')) ||
           p.at(point.size()) == QLatin1Char('/');
}

QList<Mount> mountTable(const QString&) {
    QList<Mount> out;
    wchar_t volume[MAX_PATH] = {};
    HANDLE find = ::FindFirstVolumeW(volume, MAX_PATH);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            for (const QString& point : pointsOf(volume))
                out.append(mountAt(point, fromWide(volume)));
        } while (::FindNextVolumeW(find, volume, MAX_PATH));
        ::FindVolumeClose(find);
    }
    // Shares given a letter are no volumes of this machine: they show by their letters only.
    const DWORD letters = ::GetLogicalDrives();
    for (int i = 0; i < 26; ++i) {
        const QString root = QStringLiteral("%1:/").arg(QChar(u'A' + i));
        if (!(letters & (1u << i)) || !volumeName(root).isEmpty())
            continue;
        if (::GetDriveTypeW(wide(root).c_str()) == DRIVE_REMOTE)
            out.append(mountAt(root, QString()));
    }
    return out;
}

std::optional<int> mountIdOf(int fd) {
    const intptr_t handle = ::_get_osfhandle(fd);
    if (handle == -1)
        return std::nullopt;
    std::wstring path(kLongPath, L'\0');
    const DWORD length = ::GetFinalPathNameByHandleW(reinterpret_cast<HANDLE>(handle), path.data(),
                                                     kLongPath, VOLUME_NAME_GUID);
    if (length > 0 && length < kLongPath) {
        // "\\?\Volume{...}\folder\file": the volume's name ends at the first backslash after it.
        const QString name = QString::fromWCharArray(path.data(), int(length));
        const qsizetype end = name.indexOf(QLatin1Char('\\'), 4);
        if (name.startsWith(QLatin1String("\\\\?\\Volume{")) && end > 0)
            return idOf(name.left(end + 1));
    }
    // A share: its letter's mount, where it has one.
    const DWORD dos = ::GetFinalPathNameByHandleW(reinterpret_cast<HANDLE>(handle), path.data(),
                                                  kLongPath, VOLUME_NAME_DOS);
    if (dos == 0 || dos >= kLongPath)
        return std::nullopt;
    const QString name = QString::fromWCharArray(path.data(), int(dos));
    const std::optional<Mount> m = mountHolding(mountTable(), name.mid(4)); // after "\\?\"
    return m ? std::optional(m->id) : std::nullopt;
}

QStringList tableMountPoints(const QString& fstab) {
    // The letters the system keeps for volumes it has seen, there or not: its mount manager's
    // record of them. Checks name a key of the user's own in `fstab` instead.
    const QString userKey = QStringLiteral("HKEY_CURRENT_USER\\");
    const bool own = fstab.startsWith(userKey);
    const std::wstring path =
        own ? wide(fstab.mid(userKey.size())) : std::wstring(L"SYSTEM\\MountedDevices");
    HKEY key = nullptr;
    if (::RegOpenKeyExW(own ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE, path.c_str(), 0,
                        KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return {};
    const QString prefix = QStringLiteral("\\DosDevices\\");
    QStringList out;
    wchar_t name[256];
    for (DWORD i = 0;; ++i) {
        DWORD length = 256;
        const LONG got = ::RegEnumValueW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (got == ERROR_NO_MORE_ITEMS)
            break;
        if (got != ERROR_SUCCESS)
            continue;
        const QString value = QString::fromWCharArray(name, int(length));
        const QString letter = value.mid(prefix.size());
        if (value.startsWith(prefix, Qt::CaseInsensitive) && letter.size() == 2 &&
            letter.at(1) == QLatin1Char(':'))
            out << letter.toUpper() + QLatin1Char('/');
    }
    ::RegCloseKey(key);
    out.sort();
    return out;
}

Volume volumeOf(const QString& device) {
    Volume v;
    const bool volume = device.startsWith(QLatin1String("\\\\?\\Volume{"));
    const bool root = device.size() >= 2 && device.at(1) == QLatin1Char(':');
    if (!volume && !root)
        return v;
    const Information info = informationOf(device);
    if (!info.known)
        return v;
    // The serial number as Windows shows it ("1A2B-3C4D"), as Linux tells a FAT volume's.
    v.uuid = QStringLiteral("%1-%2")
                 .arg(info.serial >> 16, 4, 16, QLatin1Char('0'))
                 .arg(info.serial & 0xffff, 4, 16, QLatin1Char('0'))
                 .toUpper();
    v.label = info.label;
    v.type = typeName(info.type);
    return v;
}

} // namespace platform
