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
    int id = -1;        // the kernel's number for this mount (as statx's stx_mnt_id has it)
};

// The mounts of this process in the order they were made (/proc/self/mountinfo), from `table`
// when given (for checks).
QList<Mount> mountTable(const QString& table = QStringLiteral("/proc/self/mountinfo"));

// The mount a path lies on: of the mounts at the path or at a folder above it, the deepest, and
// of several there the last made (the one that shows). The path is taken as it stands: links in
// it are the caller's to resolve.
// Whether the mount point holds the path (letter case ignored on Windows).
bool mountHolds(const QString& point, const QString& path);

std::optional<Mount> mountHolding(const QList<Mount>& mounts, const QString& path);

// The kernel's number of the mount an open file or folder lies on; empty where it cannot tell.
// A mount that was taken away (a lazy unmount, a pulled stick) keeps its number, but is no
// longer in the table.
std::optional<int> mountIdOf(int fd);

// The mount of `mounts` with the kernel's number `id`; empty when it is not among them.
std::optional<Mount> mountWithId(const QList<Mount>& mounts, int id);

// The mount points the system's file system table names; swap and the like are left out.
QStringList tableMountPoints(const QString& fstab = QStringLiteral("/etc/fstab"));

// What a block device's file system calls itself, where the system can tell: read from the
// device when it may be read, else from the links udev keeps in /dev/disk. Empty otherwise.
struct Volume {
    QString uuid;
    QString label;
    QString type; // the file system on it: "vfat", "exfat", "ntfs", "ext4", ...
};
Volume volumeOf(const QString& device);

} // namespace platform
