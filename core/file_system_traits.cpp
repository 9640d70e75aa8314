#include "core/file_system_traits.h"

#include "platform/file_calls.h"

#include <QRandomGenerator>

#include <cerrno>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

namespace core {

namespace {

namespace files = platform::files;

constexpr qint64 kSecond = 1000000000;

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
    constexpr unsigned kCreate =
        files::kCreate | files::kExclusive | files::kWrite | files::kNoFollow;
    int fd = files::openAt(folder, name.constData(), kCreate, 0600);
    if (fd < 0 && (errno == EINVAL || errno == EPERM || errno == EILSEQ || errno == ENOENT)) {
        name.chop(1);
        fd = files::openAt(folder, name.constData(), kCreate, 0600);
        t.windowsNames = t.windowsNames || fd >= 0;
    }
    if (fd < 0)
        return; // read-only, full, or not ours to write: nothing to learn here
    // The name is new and random: its upper-case form is there only where it is the same name.
    // (The inode numbers need not agree: a FUSE file system may give each lookup its own.)
    files::Status other;
    if (files::statusAt(folder, name.toUpper().constData(), &other, false) == 0)
        t.caseBlind = true;
    // An odd second and a fraction that no usual step divides: what comes back shows the step.
    const qint64 when = 1700000001 * kSecond + 512345678;
    files::Status back;
    const bool set = files::setTimes(fd, when, when) == 0;
    files::close(fd);
    if (set && files::statusAt(folder, name.constData(), &back, false) == 0)
        t.timePrecisionNs = precisionOf(when, back.modifiedNs);
    files::unlinkAt(folder, name.constData());
}

} // namespace

FileSystemTraits learnFileSystem(int folder) {
    static std::mutex mutex;
    static std::map<std::pair<std::uint64_t, std::uint64_t>, FileSystemTraits> known;
    files::Status st;
    if (files::statusOf(folder, &st) != 0)
        return {};
    // A disk's device number goes to the next disk mounted once it is gone: what was learnt of
    // it holds for the same mounting where the system can tell one from another, else only
    // while the disk there is of the same kind.
    const std::pair<std::uint64_t, std::uint64_t> key{st.device, files::mountIdentity(folder)};
    std::optional<QString> kind;
    const auto kindNow = [&] {
        if (!kind)
            kind = files::fileSystemKind(folder);
        return *kind;
    };
    FileSystemTraits t;
    bool met = false;
    {
        const std::lock_guard lock(mutex);
        if (const auto it = known.find(key);
            it != known.end() && (key.second != 0 || it->second.kind == kindNow())) {
            t = it->second;
            met = true;
        }
    }
    if (!met) {
        t = byKind(kindNow());
        probe(folder, t);
        if (t.kind == QLatin1String("ext4"))
            t.caseBlind = false; // folder by folder, below
        const std::lock_guard lock(mutex);
        known.insert_or_assign(key, t);
    }
    if (t.kind == QLatin1String("ext4") && !t.caseBlind)
        t.caseBlind = files::folderFoldsCase(folder); // an ext4 folder may fold case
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
