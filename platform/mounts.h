#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace platform {

// One mounted file system, as the kernel lists it for this process.
struct Mount {
    QString point;      // where it is mounted
    QString source;     // the device or share: "/dev/sdb1", "//nas/photos", "tmpfs"
    QString type;       // "ext4", "vfat", "nfs", ...
    quint64 device = 0; // its device number (as st_dev has it)
};

// The mounts of this process in the order they were made (/proc/self/mountinfo), from `table`
// when given (for checks).
QList<Mount> mountTable(const QString& table = QStringLiteral("/proc/self/mountinfo"));

// The mount a path lies on: of the mounts at the path or at a folder above it, the deepest, and
// of several there the last made (the one that shows). The path is taken as it stands: links in
// it are the caller's to resolve.
std::optional<Mount> mountHolding(const QList<Mount>& mounts, const QString& path);

// The mount points the system's file system table names; swap and the like are left out.
QStringList tableMountPoints(const QString& fstab = QStringLiteral("/etc/fstab"));

// What a block device's file system calls itself, where the system can tell: read from the
// device when it may be read, else from the links udev keeps in /dev/disk. Empty otherwise.
struct Volume {
    QString uuid;
    QString label;
};
Volume volumeOf(const QString& device);

} // namespace platform
