#include "platform/mount_watch.h"

#include <QStringList>
#include <QTimer>

#include <memory>
#include <windows.h>

namespace platform {

namespace {

// How often the volumes are looked at. Windows tells windows of a volume that comes or goes
// (WM_DEVICECHANGE), but not a program without one, nor of every folder mount: a look every two
// seconds costs little, as nothing here reads a disk.
constexpr int kLookMs = 2000;

// The drive letters in use, and each volume with where it shows: what changes when a disk is
// connected, taken away, or mounted elsewhere.
QStringList volumesNow() {
    QStringList out{QString::number(::GetLogicalDrives())};
    wchar_t volume[MAX_PATH] = {};
    HANDLE find = ::FindFirstVolumeW(volume, MAX_PATH);
    if (find == INVALID_HANDLE_VALUE)
        return out;
    do {
        wchar_t names[1024] = {};
        DWORD needed = 0;
        ::GetVolumePathNamesForVolumeNameW(volume, names, 1024, &needed);
        QString line = QString::fromWCharArray(volume);
        for (const wchar_t* p = names; *p; p += wcslen(p) + 1)
            line += QLatin1Char('|') + QString::fromWCharArray(p);
        out << line;
    } while (::FindNextVolumeW(find, volume, MAX_PATH));
    ::FindVolumeClose(find);
    return out;
}

} // namespace

MountWatch::MountWatch(QObject* parent, const QString&)
    : QObject(parent) {
    // Nothing is opened on Windows: the watch is a timer, and it always works.
    fd_ = 0;
    auto* look = new QTimer(this);
    auto last = std::make_shared<QStringList>(volumesNow());
    connect(look, &QTimer::timeout, this, [this, last] {
        QStringList now = volumesNow();
        if (now == *last)
            return;
        *last = std::move(now);
        Q_EMIT changed();
    });
    look->start(kLookMs);
}

MountWatch::~MountWatch() = default;

} // namespace platform
