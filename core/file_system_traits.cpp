#include "core/file_system_traits.h"

#include "platform/mounts.h"

#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <map>
#include <mutex>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace core {

namespace {

constexpr qint64 kSecond = 1000000000;

// The kind of a file system, from the type the kernel gives it, or for a FUSE one from what its
// device holds.
QString kindOf(int folder) {
    struct statfs fs {};
    if (::fstatfs(folder, &fs) != 0)
        return {};
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x4d44UL: // MSDOS_SUPER_MAGIC
        return QStringLiteral("FAT32");
    case 0x2011bab0UL: // EXFAT_SUPER_MAGIC
        return QStringLiteral("exFAT");
    case 0x5346544eUL: // NTFS_SB_MAGIC
    case 0x7366746eUL: // NTFS3
        return QStringLiteral("NTFS");
    case 0xef53UL:
        return QStringLiteral("ext4");
    case 0x65735546UL: // FUSE: ntfs-3g, exfat-fuse and the like
        break;
    default:
        return {};
    }
    const std::optional<int> id = platform::mountIdOf(folder);
    const std::optional<platform::Mount> mount =
        id ? platform::mountWithId(platform::mountTable(), *id) : std::nullopt;
    if (!mount)
        return {};
    const QString type = platform::volumeOf(mount->source).type;
    if (type == QLatin1String("ntfs"))
        return QStringLiteral("NTFS");
    if (type == QLatin1String("exfat"))
        return QStringLiteral("exFAT");
    if (type == QLatin1String("vfat"))
        return QStringLiteral("FAT32");
    return {};
}

FileSystemTraits byKind(const QString& kind) {
    FileSystemTraits t;
    t.kind = kind;
    if (kind == QLatin1String("FAT32")) {
        t.caseBlind = t.windowsNames = true;
        t.timePrecisionNs = 2 * kSecond;
        t.largestFile = (qint64(1) << 32) - 1;
    } else if (kind == QLatin1String("exFAT")) {
        t.caseBlind = t.windowsNames = true;
        t.timePrecisionNs = 10000000;
    } else if (kind == QLatin1String("NTFS")) {
        // Linux's drivers keep names apart by case, but Windows, where the disk goes next,
        // does not: a second name differing in case would be lost there.
        t.caseBlind = true;
        t.timePrecisionNs = 100;
    }
    return t;
}

// The finest of the usual steps that a time written and read back lies within.
qint64 precisionOf(qint64 written, qint64 read) {
    const qint64 off = written > read ? written - read : read - written;
    for (const qint64 step : {qint64(1), qint64(100), qint64(1000), qint64(10000000), kSecond})
        if (off < step)
            return step;
    return 2 * kSecond;
}

// What one small file, written and removed, tells of the file system: whether it refuses a name
// Windows refuses, whether names are case-blind, how finely it keeps times. Leaves `t` as it
// is where the folder cannot be written to.
void probe(int folder, FileSystemTraits& t) {
    QByteArray name("~replicanto-");
    for (int i = 0; i < 10; ++i)
        name += char('a' + QRandomGenerator::global()->bounded(26));
    // First under a name that Windows refuses; where that is refused, under a plain one.
    name += ':';
    constexpr int kCreate = O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW;
    int fd = ::openat(folder, name.constData(), kCreate, 0600);
    if (fd < 0 && (errno == EINVAL || errno == EPERM || errno == EILSEQ || errno == ENOENT)) {
        name.chop(1);
        fd = ::openat(folder, name.constData(), kCreate, 0600);
        t.windowsNames = t.windowsNames || fd >= 0;
    }
    if (fd < 0)
        return; // read-only, full, or not ours to write: nothing to learn here
    // The name is new and random: its upper-case form is there only where it is the same name.
    // (The inode numbers need not agree: a FUSE file system may give each lookup its own.)
    struct stat other {};
    if (::fstatat(folder, name.toUpper().constData(), &other, AT_SYMLINK_NOFOLLOW) == 0)
        t.caseBlind = true;
    // An odd second and a fraction that no usual step divides: what comes back shows the step.
    const struct timespec when { 1700000001, 512345678 };
    const struct timespec times[2] = {when, when};
    struct stat back {};
    const bool set = ::futimens(fd, times) == 0;
    ::close(fd);
    if (set && ::fstatat(folder, name.constData(), &back, AT_SYMLINK_NOFOLLOW) == 0)
        t.timePrecisionNs =
            precisionOf(qint64(when.tv_sec) * kSecond + when.tv_nsec,
                        qint64(back.st_mtim.tv_sec) * kSecond + back.st_mtim.tv_nsec);
    ::unlinkat(folder, name.constData(), 0);
}

// An ext4 folder may fold case where others on the same disk do not.
bool foldsCase(int folder) {
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    const bool folds =
        ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & 0x40000000); // casefold
    ::close(fd);
    return folds;
}

} // namespace

FileSystemTraits learnFileSystem(int folder) {
    static std::mutex mutex;
    static std::map<dev_t, FileSystemTraits> known;
    struct stat st {};
    if (::fstat(folder, &st) != 0)
        return {};
    FileSystemTraits t;
    bool met = false;
    {
        const std::lock_guard lock(mutex);
        if (const auto it = known.find(st.st_dev); it != known.end()) {
            t = it->second;
            met = true;
        }
    }
    if (!met) {
        t = byKind(kindOf(folder));
        probe(folder, t);
        if (t.kind == QLatin1String("ext4"))
            t.caseBlind = false; // folder by folder, below
        const std::lock_guard lock(mutex);
        known.try_emplace(st.st_dev, t);
    }
    if (t.kind == QLatin1String("ext4") && !t.caseBlind)
        t.caseBlind = foldsCase(folder);
    return t;
}

QString nameRefusal(const FileSystemTraits& traits, QByteArrayView name) {
    if (!traits.windowsNames || name.isEmpty())
        return {};
    for (const char c : name) {
        if (static_cast<unsigned char>(c) < 0x20)
            return QStringLiteral("this disk does not allow control characters in names");
        if (QByteArrayView("\\:*?\"<>|").contains(c))
            return QStringLiteral("this disk does not allow '%1' in names").arg(QLatin1Char(c));
    }
    if (name.endsWith('.'))
        return QStringLiteral("this disk does not allow names that end with a dot");
    if (name.endsWith(' '))
        return QStringLiteral("this disk does not allow names that end with a space");
    return {};
}

QString sizeRefusal(const FileSystemTraits& traits, qint64 size) {
    if (size <= traits.largestFile)
        return {};
    return QStringLiteral("%1 holds files up to 4 GiB").arg(traits.kind);
}

QByteArray caseFolded(QByteArrayView name) {
    const QString text = QString::fromUtf8(name);
    if (text.toUtf8() == name)
        return text.toCaseFolded().toUtf8();
    // Not UTF-8: only the ASCII letters are folded, so that two such names never meet by chance.
    QByteArray folded = name.toByteArray();
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return folded;
}

} // namespace core
