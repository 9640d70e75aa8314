#include "core/temp_names.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core {

namespace {

constexpr char kStem[] = "~replicanto-";
constexpr char kOldStem[] = "~replicanto-old-";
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

} // namespace

bool isOurTempName(const QByteArray& name) {
    if (name.startsWith(kOldStem) && isTail(name.constData() + sizeof kOldStem - 1))
        return true;
    return name.startsWith(kStem) && isTail(name.constData() + sizeof kStem - 1);
}

LockedTemp::LockedTemp(int folder, const QByteArray& prefix)
    : folder_(folder)
    , prefix_(withSlash(prefix)) {
    fd_ = ::openat(folder_, prefix_.isEmpty() ? "." : prefix_.constData(),
                   O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd_ < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        error_ = errno;
        return;
    }
    for (int attempt = 0; fd_ < 0 && attempt < 100; ++attempt) {
        const QByteArray name = randomName(prefix_, kStem);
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
    // A second descriptor of the same open file keeps the lock after the data descriptor is
    // closed (its close is where some file systems report a failed write).
    lock_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (lock_ < 0 || ::flock(lock_, LOCK_EX) != 0) {
        error_ = errno;
        ::close(fd_);
        fd_ = -1;
        removeName();
    }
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
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(lock_);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = randomName(prefix_, kStem);
        int rc = ::linkat(AT_FDCWD, self.constData(), folder_, name.constData(), AT_SYMLINK_FOLLOW);
        if (rc != 0 && errno == ENOENT) // no /proc: the privileged form may still be allowed
            rc = ::linkat(lock_, "", folder_, name.constData(), AT_EMPTY_PATH);
        if (rc == 0) {
            name_ = name;
            return 0;
        }
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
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
            const QByteArray name = randomName(withSlash(prefix), kOldStem);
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

int sweepLeftovers(const QByteArray& folder) {
    if (folder.isEmpty())
        return 0;
    std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.constData()));
    if (!dir)
        return 0;
    const int dirFd = ::dirfd(dir.get());
    int removed = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        if (entry->d_name[0] != '~' || !isOurTempName(QByteArray(entry->d_name)))
            continue;
        const int fd = ::openat(dirFd, entry->d_name,
                                O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            continue;
        struct stat held {};
        struct stat named {};
        // Only a regular file that no live run holds, and still the one under that name.
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == held.st_dev && named.st_ino == held.st_ino &&
            ::unlinkat(dirFd, entry->d_name, 0) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}

} // namespace core
