#include "core/temp_names.h"

#include "core/copy_routes.h"
#include "platform/file_calls.h"

#include <cerrno>
#include <ctime>
#include <functional>
#include <random>

namespace core {

namespace {

namespace files = platform::files;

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

int lockFile(int fd, bool locksAllowed) {
    if (!locksAllowed) {
        errno = ENOLCK;
        return -1;
    }
    return files::lock(fd, true, true);
}

// Whether data of `size` bytes is better written to a named file in this folder: large data on
// ext4 (see LockedTemp::kNamedFrom).
bool namedIsFaster(int folder, const QByteArray& prefix, qint64 size) {
    if (size < LockedTemp::kNamedFrom)
        return false;
    const int dir = files::openAt(folder, prefix.isEmpty() ? "." : prefix.constData(),
                                  files::kPathOnly | files::kFolder);
    if (dir < 0)
        return false;
    files::DiskFacts disk;
    const bool named = files::diskFactsOf(dir, &disk) == 0 && disk.writesLargeDataFasterNamed;
    files::close(dir);
    return named;
}

bool hasStem(const QByteArray& name, const char* stem, size_t stemSize) {
    return name.startsWith(stem) && isTail(name.constData() + stemSize - 1);
}

// Our own regular files only: never another user's, never a link, pipe or device.
bool sweepable(int dirFd, const char* name, files::Status* st) {
    if (files::statusAt(dirFd, name, st, false) != 0 || !st->isFile() || !st->ownedByUs)
        return false;
    if (!hasStem(QByteArray(name), kNewStem, sizeof kNewStem))
        return true;
    return st->changedNs / 1000000000 + kNewLeftoverAge < ::time(nullptr);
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
        fd_ = files::openAt(folder_, prefix_.isEmpty() ? "." : prefix_.constData(),
                            files::kUnnamed | files::kWrite, 0600);
    else
        errno = EOPNOTSUPP;
    if (fd_ < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        error_ = errno;
        return;
    }
    for (int attempt = 0; fd_ < 0 && attempt < 100; ++attempt) {
        const QByteArray name = randomName(prefix_, kNewStem);
        fd_ = files::openAt(folder_, name.constData(),
                            files::kWrite | files::kCreate | files::kExclusive, 0600);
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
    lock_ = files::duplicate(fd_);
    // An unnamed file needs no lock: no sweep can see it, and the name giveName() links is one
    // a sweep leaves alone. No locks on this file system (NFS without its lock service): the
    // file goes without one. A sweep there cannot take a lock either, so it removes nothing.
    if (lock_ >= 0 && (name_.isEmpty() || lockFile(lock_, routes.locks) == 0 || errno == ENOLCK)) {
        if (name_.isEmpty() || (error_ = renameToLocked()) == 0)
            return;
    } else {
        error_ = errno;
    }
    files::close(fd_);
    fd_ = -1;
    removeName();
}

int LockedTemp::renameToLocked() {
    return takeFreshName(
        [this](const QByteArray& name) {
            // RENAME_NOREPLACE: a name another run holds is never taken over.
            int rc = files::renameNoReplace(folder_, name_.constData(), folder_, name.constData());
            if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
                // A file system without the flag. A link cannot take an existing name either;
                // without links, a clash of two random names is as good as impossible.
                rc = files::linkAt(folder_, name_.constData(), folder_, name.constData());
                if (rc == 0)
                    files::unlinkAt(folder_, name_.constData());
                else if (errno != EEXIST)
                    rc = files::renameAt(folder_, name_.constData(), folder_, name.constData());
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
        files::close(fd_);
    removeName(); // before the lock goes, so no sweep can meet the name unlocked
    if (lock_ >= 0)
        files::close(lock_);
}

int LockedTemp::closeData() {
    const int rc = files::close(fd_);
    fd_ = -1;
    return rc == 0 ? 0 : errno;
}

int LockedTemp::giveName() {
    if (!name_.isEmpty())
        return 0;
    // The name is one a sweep leaves alone: the file was never locked, and it is renamed over
    // its target at once.
    return takeFreshName(
        [&](const QByteArray& name) {
            return files::nameUnnamed(lock_, folder_, name.constData());
        },
        kNewStem);
}

void LockedTemp::removeName() {
    if (!name_.isEmpty())
        files::unlinkAt(folder_, name_.constData());
    name_.clear();
}

QByteArray linkOldTarget(int folder, const QByteArray& prefix, const QByteArray& target,
                         int* lock) {
    *lock = files::openAt(folder, target.constData(),
                          files::kRead | files::kNoFollow | files::kNonBlocking);
    if (*lock < 0)
        return {};
    // Another run replacing the same target holds it already: do without the second name.
    if (files::lock(*lock, true, false) == 0) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            QByteArray name = randomName(withSlash(prefix), kOldStem);
            if (files::linkAt(folder, target.constData(), folder, name.constData()) == 0)
                return name;
            if (errno != EEXIST)
                break;
        }
    }
    files::close(*lock);
    *lock = -1;
    return {};
}

namespace {

int sweep(files::FolderReader& dir, bool locksServe) {
    if (!dir.isOpen())
        return 0;
    const int dirFd = dir.fd();
    int removed = 0;
    while (const files::FolderReader::Entry* entry = dir.next()) {
        if (entry->name[0] != '~' || !isOurTempName(QByteArray(entry->name)))
            continue;
        files::Status named;
        if (!sweepable(dirFd, entry->name, &named))
            continue;
        const int fd = files::openAt(dirFd, entry->name,
                                     files::kRead | files::kNoFollow | files::kNonBlocking);
        if (fd < 0)
            continue;
        files::Status held;
        // Only the file looked at, still under that name, and no live run holds it.
        if (files::statusOf(fd, &held) == 0 && held.sameFileAs(named) && locksServe &&
            files::lock(fd, true, false) == 0 && !files::recordLocked(fd) &&
            files::statusAt(dirFd, entry->name, &named, false) == 0 && named.sameFileAs(held) &&
            files::unlinkAt(dirFd, entry->name) == 0)
            ++removed;
        files::close(fd);
    }
    return removed;
}

} // namespace

int sweepLeftovers(const QByteArray& folder, bool locksServe) {
    if (folder.isEmpty())
        return 0;
    files::FolderReader dir(folder.constData());
    return sweep(dir, locksServe);
}

int sweepLeftovers(int folder, bool locksServe) {
    files::FolderReader dir(folder);
    return sweep(dir, locksServe);
}

} // namespace core
