/*
 * Reads the kernel's mount list and the system's file system table, and finds what a block
 * device's file system calls itself. mountTable turns each mountinfo line into a Mount, undoing
 * the kernel's escapes. mountHolds is the prefix test for whether a mount point holds a path.
 * mountIdOf gives the number to match against Mount::id. volumeOf asks libblkid first and fills
 * each field it leaves empty from udev's records and its /dev/disk links.
 */
#include "platform/mounts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <blkid/blkid.h>
#include <cstring>
#include <fcntl.h>
#include <mntent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace platform {

namespace {

// The kernel writes a space, a tab, a line break and a backslash in a path as \040, \011, \012
// and \134; udev writes a label's odd characters as \x20 and the like.
QString unescaped(const QByteArray& field) {
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        // An escape needs three characters after the backslash: \040 reads 040 in octal (32, a
        // space), and \x20 reads 20 in hex. Anything shorter or unparsable is copied as it stands.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const bool hex = field[i + 1] == 'x';
            bool ok = false;
            const int code =
                hex ? field.mid(i + 2, 2).toInt(&ok, 16) : field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok && code >= 0 && code < 256) {
                out += char(code);
                // Skips the three characters after the backslash; the loop's ++i then moves past
                // the last one.
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return QFile::decodeName(out);
}

// A value libblkid found, or empty.
QString probed(blkid_probe probe, const char* name) {
    const char* value = nullptr;
    size_t length = 0;
    // A failed lookup and a missing value both give empty.
    if (blkid_probe_lookup_value(probe, name, &value, &length) != 0 || !value)
        return {};
    return QString::fromUtf8(value).trimmed();
}

// The name of the link in `folder` (such as /dev/disk/by-uuid) that leads to `device`.
QString linkTo(const QString& folder, const QString& device) {
    const QString target = QFileInfo(device).canonicalFilePath();
    if (target.isEmpty())
        return {};
    const QDir dir(folder);
    // QDir::System is what lists links to device nodes, which are neither files nor folders.
    for (const QString& name : dir.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        if (QFileInfo(dir.filePath(name)).canonicalFilePath() == target)
            return unescaped(QFile::encodeName(name));
    }
    return {};
}

// A property udev recorded for a block device ("ID_FS_TYPE"), or empty.
QString udevProperty(const QString& device, const QByteArray& name) {
    struct stat st {};
    // Only a block device has a udev record named by its major and minor numbers.
    if (::stat(QFile::encodeName(device).constData(), &st) != 0 || !S_ISBLK(st.st_mode))
        return {};
    QFile record(
        QStringLiteral("/run/udev/data/b%1:%2").arg(major(st.st_rdev)).arg(minor(st.st_rdev)));
    if (!record.open(QIODevice::ReadOnly))
        return {};
    // Property lines read E:NAME=value, so the line E:ID_FS_TYPE=vfat gives "vfat".
    const QByteArray key = "E:" + name + '=';
    for (const QByteArray& line : record.readAll().split('\n'))
        if (line.startsWith(key))
            return QString::fromUtf8(line.mid(key.size()));
    return {};
}

} // namespace

bool mountHolds(const QString& point, const QString& path) {
    // The root must be handled apart: the general rule would demand a slash after "/" and miss
    // "/home".
    if (point == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    // The slash check keeps /media/usb from holding /media/usb2. at() is reached only when the
    // path is longer than the point.
    return path == point || (path.startsWith(point) && path.at(point.size()) == QLatin1Char('/'));
}

QList<Mount> mountTable(const QString& table) {
    QFile file(table);
    QList<Mount> out;
    if (!file.open(QIODevice::ReadOnly))
        return out;
    // Read whole: the table may change while it is read, and a short read would lose lines.
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // Mountinfo fields are id, parent, major:minor, root, mount point and options, then
        // optional fields ended by a lone "-", then type and source. The search starts at 6, past
        // the fixed fields.
        const qsizetype dash = fields.indexOf("-", 6);
        // Also drops the empty piece after the final line break.
        if (fields.size() < 5 || dash < 0 || dash + 2 >= fields.size())
            continue;
        const QList<QByteArray> numbers = fields[2].split(':');
        if (numbers.size() != 2)
            continue;
        Mount m;
        m.id = fields[0].toInt();
        // "8:3" becomes makedev(8, 3), the form st_dev has.
        m.device = makedev(numbers[0].toUInt(), numbers[1].toUInt());
        m.point = unescaped(fields[4]);
        m.type = unescaped(fields[dash + 1]);
        m.source = unescaped(fields[dash + 2]);
        out.append(m);
    }
    return out;
}

std::optional<int> mountIdOf(int fd) {
    struct statx st {};
    // An empty path with AT_EMPTY_PATH asks about the descriptor itself. AT_STATX_DONT_SYNC takes
    // what the kernel already holds, without asking a remote server.
    if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_MNT_ID, &st) != 0 ||
        !(st.stx_mask & STATX_MNT_ID))
        return std::nullopt;
    return int(st.stx_mnt_id);
}

QStringList tableMountPoints(const QString& fstab) {
    QStringList out;
    FILE* table = ::setmntent(QFile::encodeName(fstab).constData(), "r");
    if (!table)
        return out;
    mntent entry{};
    char buffer[4096];
    while (::getmntent_r(table, &entry, buffer, sizeof buffer)) {
        const QString point = QFile::decodeName(entry.mnt_dir);
        // Entries whose point is not a path, such as "none", and swap entries are skipped.
        if (point.startsWith(QLatin1Char('/')) && std::strcmp(entry.mnt_type, "swap") != 0)
            out.append(QDir::cleanPath(point));
    }
    ::endmntent(table);
    return out;
}

Volume volumeOf(const QString& device) {
    Volume v;
    // Shares and pseudo file systems ("//nas/photos", "tmpfs") give an empty Volume.
    if (!device.startsWith(QLatin1String("/dev/")))
        return v;
    if (blkid_probe probe = blkid_new_probe_from_filename(QFile::encodeName(device).constData())) {
        blkid_probe_enable_superblocks(probe, 1);
        blkid_probe_set_superblocks_flags(probe, BLKID_SUBLKS_UUID | BLKID_SUBLKS_LABEL |
                                                     BLKID_SUBLKS_TYPE);
        // Any result other than 0 (nothing found, or several conflicting file systems) leaves all
        // three fields empty.
        if (blkid_do_safeprobe(probe) == 0) {
            v.uuid = probed(probe, "UUID");
            v.label = probed(probe, "LABEL");
            v.type = probed(probe, "TYPE");
        }
        blkid_free_probe(probe);
    }
    // Without the right to read the device, udev's links and records still tell.
    if (v.type.isEmpty())
        v.type = udevProperty(device, "ID_FS_TYPE");
    if (v.uuid.isEmpty())
        v.uuid = linkTo(QStringLiteral("/dev/disk/by-uuid"), device);
    if (v.label.isEmpty())
        v.label = linkTo(QStringLiteral("/dev/disk/by-label"), device);
    return v;
}

} // namespace platform
