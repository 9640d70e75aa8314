#include "core/temp_names.h"

#include "core/copy_routes.h"

#include <atomic>
#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace core {

namespace {

constexpr char kStem[] = "~replicanto-";
constexpr char kOldStem[] = "~replicanto-old-";
// A file that has a name but no lock carries this stem: one made under a name before it could
// be locked (until it is), and an unnamed one linked just before its rename over the target. A
// sweep never takes such a file from a live run; one left behind by a run killed in that moment
// goes only once it is a day old.
constexpr char kNewStem[] = "~replicanto-new-";
constexpr time_t kNewLeftoverAge = time_t(24) * 60 * 60;
constexpr int kTailLength = 10;
constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

QByteArray randomName(const QByteArray& prefix, const char* stem) {
    thread_local std::mt19937_64 random{std::random_device{}()};
    QByteArray name = prefix + stem;
    for (int i = 0; i < kTailLength; ++i)
        name += kLetters[random() % (sizeof kLetters - 1)];
    return name;
}

bool isTail(const char* tail) {
    int n = 0;
    for (; tail[n] != '\0'; ++n) {
        const char c = tail[n];
        const bool alnum =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!alnum || n >= kTailLength)
            return false;
    }
    return n == kTailLength;
}

QByteArray withSlash(const QByteArray& prefix) {
    return prefix.isEmpty() || prefix.endsWith('/') ? prefix : prefix + '/';
}

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};

int lockFile(int fd, bool locksAllowed) {
    if (!locksAllowed) {
        errno = ENOLCK;
        return -1;
    }
    return ::flock(fd, LOCK_EX);
}

// Whether a process holds a record (fcntl) lock on any part of the file.
bool recordLocked(int fd) {
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_GETLK, &probe) != 0 || probe.l_type != F_UNLCK;
}

// Whether data of `size` bytes is better written to a named file in this folder: large data on
// ext4 (see LockedTemp::kNamedFrom).
bool namedIsFaster(int folder, const QByteArray& prefix, qint64 size) {
    if (size < LockedTemp::kNamedFrom)
        return false;
    const int dir = ::openat(folder, prefix.isEmpty() ? "." : prefix.constData(),
                             O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return false;
    struct statfs fs {};
    const bool ext4 = ::fstatfs(dir, &fs) == 0 && static_cast<unsigned long>(fs.f_type) == 0xEF53UL;
    ::close(dir);
    return ext4;
}

bool hasStem(const QByteArray& name, const char* stem, size_t stemSize) {
    return name.startsWith(stem) && isTail(name.constData() + stemSize - 1);
}

// Our own regular files only: never another user's, never a link, pipe or device.
bool sweepable(int dirFd, const char* name, struct stat* st) {
    if (::fstatat(dirFd, name, st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st->st_mode) ||
        st->st_uid != ::geteuid())
        return false;
    if (!hasStem(QByteArray(name), kNewStem, sizeof kNewStem))
        return true;
    return st->st_ctim.tv_sec + kNewLeftoverAge < ::time(nullptr);
}

} // namespace

bool isOurTempName(const QByteArray& name) {
    return hasStem(name, kOldStem, sizeof kOldStem) || hasStem(name, kNewStem, sizeof kNewStem) ||
           hasStem(name, kStem, sizeof kStem);
}

LockedTemp::LockedTemp(int folder, const QByteArray& prefix, qint64 size, const CopyRoutes& routes)
    : folder_(folder)
    , prefix_(withSlash(prefix)) {
    if (routes.unnamedTemp && !namedIsFaster(folder_, prefix_, size))
        fd_ = ::openat(folder_, prefix_.isEmpty() ? "." : prefix_.constData(),
                       O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    else
        errno = EOPNOTSUPP;
    if (fd_ < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        error_ = errno;
        return;
    }
    for (int attempt = 0; fd_ < 0 && attempt < 100; ++attempt) {
        const QByteArray name = randomName(prefix_, kNewStem);
        fd_ = ::openat(folder_, name.constData(),
                       O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
        if (fd_ >= 0)
            name_ = name;
        else if (errno != EEXIST)
            break;
    }
    if (fd_ < 0) {
        error_ = errno;
        return;
    }
    // A second descriptor of the same open file stays after the data descriptor is closed (its
    // close is where some file systems report a failed write), for the flush and the lock.
    lock_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    // An unnamed file needs no lock: no sweep can see it, and the name giveName() links is one
    // a sweep leaves alone. No locks on this file system (NFS without its lock service): the
    // file goes without one. A sweep there cannot take a lock either, so it removes nothing.
    if (lock_ >= 0 && (name_.isEmpty() || lockFile(lock_, routes.locks) == 0 || errno == ENOLCK)) {
        if (name_.isEmpty() || (error_ = renameToLocked()) == 0)
            return;
    } else {
        error_ = errno;
    }
    ::close(fd_);
    fd_ = -1;
    removeName();
}

int LockedTemp::renameToLocked() {
    return takeFreshName(
        [this](const QByteArray& name) {
            // RENAME_NOREPLACE: a name another run holds is never taken over.
            int rc = ::renameat2(folder_, name_.constData(), folder_, name.constData(),
                                 RENAME_NOREPLACE);
            if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
                // A file system without the flag. A link cannot take an existing name either;
                // without links, a clash of two random names is as good as impossible.
                rc = ::linkat(folder_, name_.constData(), folder_, name.constData(), 0);
                if (rc == 0)
                    ::unlinkat(folder_, name_.constData(), 0);
                else if (errno != EEXIST)
                    rc = ::renameat(folder_, name_.constData(), folder_, name.constData());
            }
            return rc;
        },
        kStem);
}

int LockedTemp::takeFreshName(const std::function<int(const QByteArray&)>& take, const char* stem) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = randomName(prefix_, stem);
        if (take(name) == 0) {
            name_ = name;
            return 0;
        }
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

LockedTemp::~LockedTemp() {
    if (fd_ >= 0)
        ::close(fd_);
    removeName(); // before the lock goes, so no sweep can meet the name unlocked
    if (lock_ >= 0)
        ::close(lock_);
}

int LockedTemp::closeData() {
    const int rc = ::close(fd_);
    fd_ = -1;
    return rc == 0 ? 0 : errno;
}

int LockedTemp::giveName() {
    if (!name_.isEmpty())
        return 0;
    // Linking the descriptor itself saves a walk through /proc, but the kernel allows it only to
    // a privileged process or (from Linux 6.10) to the one that opened the file; once refused,
    // every later file goes through /proc.
    static std::atomic<bool> emptyPathRefused{false};
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(lock_);
    // The name is one a sweep leaves alone: the file was never locked, and it is renamed over
    // its target at once.
    return takeFreshName(
        [&](const QByteArray& name) {
            const bool tryEmptyPath = !emptyPathRefused.load(std::memory_order_relaxed);
            if (tryEmptyPath) {
                if (::linkat(lock_, "", folder_, name.constData(), AT_EMPTY_PATH) == 0)
                    return 0;
                if (errno != ENOENT && errno != EPERM)
                    return -1;
            }
            const int rc =
                ::linkat(AT_FDCWD, self.constData(), folder_, name.constData(), AT_SYMLINK_FOLLOW);
            if (rc == 0 && tryEmptyPath)
                emptyPathRefused.store(true, std::memory_order_relaxed);
            return rc;
        },
        kNewStem);
}

void LockedTemp::removeName() {
    if (!name_.isEmpty())
        ::unlinkat(folder_, name_.constData(), 0);
    name_.clear();
}

QByteArray linkOldTarget(int folder, const QByteArray& prefix, const QByteArray& target,
                         int* lock) {
    *lock = ::openat(folder, target.constData(),
                     O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (*lock < 0)
        return {};
    // Another run replacing the same target holds it already: do without the second name.
    if (::flock(*lock, LOCK_EX | LOCK_NB) == 0) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            QByteArray name = randomName(withSlash(prefix), kOldStem);
            if (::linkat(folder, target.constData(), folder, name.constData(), 0) == 0)
                return name;
            if (errno != EEXIST)
                break;
        }
    }
    ::close(*lock);
    *lock = -1;
    return {};
}

namespace {

int sweep(std::unique_ptr<DIR, DirCloser> dir, bool locksServe) {
    if (!dir)
        return 0;
    const int dirFd = ::dirfd(dir.get());
    int removed = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        if (entry->d_name[0] != '~' || !isOurTempName(QByteArray(entry->d_name)))
            continue;
        struct stat named {};
        if (!sweepable(dirFd, entry->d_name, &named))
            continue;
        const int fd = ::openat(dirFd, entry->d_name,
                                O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            continue;
        struct stat held {};
        // Only the file looked at, still under that name, and no live run holds it.
        if (::fstat(fd, &held) == 0 && held.st_dev == named.st_dev && held.st_ino == named.st_ino &&
            locksServe && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && !recordLocked(fd) &&
            ::fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == held.st_dev && named.st_ino == held.st_ino &&
            ::unlinkat(dirFd, entry->d_name, 0) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}

} // namespace

int sweepLeftovers(const QByteArray& folder, bool locksServe) {
    if (folder.isEmpty())
        return 0;
    return sweep(std::unique_ptr<DIR, DirCloser>(::opendir(folder.constData())), locksServe);
}

int sweepLeftovers(int folder, bool locksServe) {
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    DIR* dir = ::fdopendir(fd);
    if (!dir)
        ::close(fd);
    return sweep(std::unique_ptr<DIR, DirCloser>(dir), locksServe);
}

} // namespace core
