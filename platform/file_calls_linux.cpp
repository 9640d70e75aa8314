/*
 * Linux versions of the platform's file calls, as thin wrappers over POSIX and Linux system calls.
 * Most wrappers return the system call's own result, so a failure shows as -1 with errno set. Stat
 * results become Status records, and open options become open(2) flags. Two process-wide atomic
 * flags remember what the kernel has refused, so later calls skip a path known to fail.
 * FolderReader wraps a DIR stream, and each entry it returns stays valid until its next call.
 */
#include "platform/file_calls.h"

#include "platform/mounts.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace platform::files {

// Lets callers pass kHere straight to the *at calls, and makes the AT_FDCWD tests in reachable and
// attributeListSize also match kHere.
static_assert(kHere == AT_FDCWD);

namespace {

// listxattrat(2), by its number: the C library may not name it yet. Every architecture numbers
// the calls added since Linux 5.1 alike.
#ifdef SYS_listxattrat
constexpr long kListXattrAt = SYS_listxattrat;
#else
constexpr long kListXattrAt = 465;
#endif

// kPathOnly replaces the access and create bits built so far. kUnnamed replaces everything,
// because O_TMPFILE needs write or read-write access, so a read-only request still opens for
// writing.
int flagsOf(unsigned how) {
    int flags = O_CLOEXEC | O_NOCTTY;
    flags |= (how & kReadWrite) ? O_RDWR : (how & kWrite) ? O_WRONLY : O_RDONLY;
    if (how & kCreate)
        flags |= O_CREAT;
    if (how & kExclusive)
        flags |= O_EXCL;
    if (how & kNoFollow)
        flags |= O_NOFOLLOW;
    if (how & kFolder)
        flags |= O_DIRECTORY;
    if (how & kPathOnly)
        flags = O_PATH | O_CLOEXEC | ((how & kFolder) ? O_DIRECTORY : 0) |
                ((how & kNoFollow) ? O_NOFOLLOW : 0);
    if (how & kNonBlocking)
        flags |= O_NONBLOCK;
    if (how & kAppend)
        flags |= O_APPEND;
    if (how & kUnnamed)
        flags = O_TMPFILE | O_CLOEXEC | ((how & kReadWrite) ? O_RDWR : O_WRONLY);
    return flags;
}

// For example, {2 s, 500 ns} gives 2000000500.
std::int64_t nanos(const struct timespec& t) {
    return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

struct timespec timeOf(std::int64_t ns) {
    // Division truncates toward zero, so a negative remainder is moved up by one second: -1 ns
    // gives {-1 s, 999999999 ns}, the form timespec requires.
    std::int64_t seconds = ns / 1000000000;
    std::int64_t rest = ns % 1000000000;
    if (rest < 0) {
        rest += 1000000000;
        --seconds;
    }
    return {time_t(seconds), long(rest)};
}

Kind kindOf(mode_t mode) {
    if (S_ISREG(mode))
        return Kind::kFile;
    if (S_ISDIR(mode))
        return Kind::kFolder;
    if (S_ISLNK(mode))
        return Kind::kLink;
    if (S_ISFIFO(mode))
        return Kind::kPipe;
    if (S_ISSOCK(mode))
        return Kind::kSocket;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return Kind::kDevice;
    return Kind::kOther;
}

int fill(int rc, const struct stat& st, Status* out) {
    if (rc != 0)
        return rc;
    out->kind = kindOf(st.st_mode);
    out->size = st.st_size;
    // st_blocks counts 512-byte units whatever the file system's block size, so a sparse file can
    // show less here than its size.
    out->allocated = std::int64_t(st.st_blocks) * 512;
    out->accessedNs = nanos(st.st_atim);
    out->modifiedNs = nanos(st.st_mtim);
    out->changedNs = nanos(st.st_ctim);
    out->device = st.st_dev;
    out->fileId = st.st_ino;
    out->links = st.st_nlink;
    // Keeps the set-id, sticky and rwx bits and drops the file type bits.
    out->permissions = st.st_mode & 07777;
    out->owner = st.st_uid;
    out->group = st.st_gid;
    // Compares with the effective user, the one the kernel checks access against.
    out->ownedByUs = st.st_uid == ::geteuid();
    return 0;
}

// The kind of a file system, from the type the kernel gives it, or for a FUSE one from what its
// device holds.
QString kindOf(int fd, unsigned long type) {
    // Only FUSE falls through to the mount lookup, since its type says nothing about what the
    // volume holds. Any other type not listed gives an empty string.
    switch (type) {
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
    // Finds the mount of fd by its id, then takes the type that volumeOf reports for that mount's
    // source. A failure at any step gives an empty string.
    const std::optional<int> id = mountIdOf(fd);
    const std::optional<Mount> mount = id ? mountWithId(mountTable(), *id) : std::nullopt;
    if (!mount)
        return {};
    const QString source = volumeOf(mount->source).type;
    if (source == QLatin1String("ntfs"))
        return QStringLiteral("NTFS");
    if (source == QLatin1String("exfat"))
        return QStringLiteral("exFAT");
    if (source == QLatin1String("vfat"))
        return QStringLiteral("FAT32");
    return {};
}

// A path by which the xattr calls, which take no folder descriptor, reach a file.
QByteArray reachable(int folder, const char* name) {
    if (folder == AT_FDCWD)
        return QByteArray(name);
    // The kernel resolves /proc/self/fd/N as the open folder itself, so the name is looked up
    // relative to that folder even after it has been moved.
    return "/proc/self/fd/" + QByteArray::number(folder) + '/' + name;
}

// The size of the list of a file's extended attribute names, asked relative to its folder
// (listxattrat, Linux 6.13) where the kernel can, which spares a walk through /proc for the
// many files that have none; -1 with errno set otherwise.
ssize_t attributeListSize(int folder, const char* name) {
    // Shared by every caller in the process. It is set once the kernel answers ENOSYS, after which
    // every call uses the /proc path.
    static std::atomic<bool> noListAt{false};
    if (folder != AT_FDCWD && !noListAt.load(std::memory_order_relaxed)) {
        const long size =
            ::syscall(kListXattrAt, folder, name, AT_SYMLINK_NOFOLLOW, nullptr, size_t(0));
        // Success, or any failure other than a missing system call, is the answer. A null buffer
        // of size 0 only asks for the length.
        if (size >= 0 || errno != ENOSYS)
            return ssize_t(size);
        noListAt.store(true, std::memory_order_relaxed);
    }
    return ::llistxattr(reachable(folder, name).constData(), nullptr, 0);
}

} // namespace

int openAt(int folder, const char* name, unsigned how, unsigned permissions) {
    // permissions matter only when kCreate or kUnnamed makes a new file.
    return ::openat(folder, name, flagsOf(how), mode_t(permissions));
}

int close(int fd) {
    return ::close(fd);
}

int setBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    // Clears only O_NONBLOCK and keeps the other status flags, such as O_APPEND.
    return flags < 0 ? -1 : ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

int duplicate(int fd) {
    // The new descriptor has close-on-exec set, so a launched program does not inherit it.
    return ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
}

int statusAt(int folder, const char* name, Status* status, bool followLinks) {
    struct stat st {};
    return fill(::fstatat(folder, name, &st, followLinks ? 0 : AT_SYMLINK_NOFOLLOW), st, status);
}

int statusOf(int fd, Status* status) {
    struct stat st {};
    return fill(::fstat(fd, &st), st, status);
}

int status(const char* path, Status* status, bool followLinks) {
    return statusAt(AT_FDCWD, path, status, followLinks);
}

std::int64_t read(int fd, void* buffer, std::int64_t size) {
    return ::read(fd, buffer, size_t(size));
}

std::int64_t write(int fd, const void* buffer, std::int64_t size) {
    return ::write(fd, buffer, size_t(size));
}

std::int64_t readAt(int fd, void* buffer, std::int64_t size, std::int64_t at) {
    return ::pread(fd, buffer, size_t(size), off_t(at));
}

std::int64_t writeAt(int fd, const void* buffer, std::int64_t size, std::int64_t at) {
    return ::pwrite(fd, buffer, size_t(size), off_t(at));
}

std::int64_t seek(int fd, std::int64_t at) {
    return ::lseek(fd, off_t(at), SEEK_SET);
}

std::int64_t nextData(int fd, std::int64_t at) {
    return ::lseek(fd, off_t(at), SEEK_DATA);
}

std::int64_t nextHole(int fd, std::int64_t at) {
    return ::lseek(fd, off_t(at), SEEK_HOLE);
}

int truncate(int fd, std::int64_t size) {
    return ::ftruncate(fd, off_t(size));
}

std::int64_t copyRange(int in, std::int64_t* inAt, int out, std::int64_t* outAt,
                       std::int64_t size) {
    off_t from = off_t(*inAt);
    off_t to = off_t(*outAt);
    // Uses the given offsets instead of the descriptors' file positions, which stay unmoved. The
    // kernel advances from and to by the bytes copied, and they are written back so that a loop
    // can go on from where this call stopped. 0 means the input ended.
    const ssize_t n = ::copy_file_range(in, &from, out, &to, size_t(size), 0);
    *inAt = from;
    *outAt = to;
    return n;
}

std::int64_t sendData(int out, int in, std::int64_t* inAt, std::int64_t size) {
    off_t from = off_t(*inAt);
    // Only the input offset is explicit. The output descriptor's own file position advances.
    const ssize_t n = ::sendfile(out, in, &from, size_t(size));
    *inAt = from;
    return n;
}

int cloneData(int in, int out) {
    // Shares the whole of in's data with out, without copying, on file systems that support it;
    // elsewhere it fails.
    return ::ioctl(out, FICLONE, in);
}

void dropCache(int fd) {
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
}

int unlinkAt(int folder, const char* name) {
    return ::unlinkat(folder, name, 0);
}

int removeFolderAt(int folder, const char* name) {
    return ::unlinkat(folder, name, AT_REMOVEDIR);
}

int makeFolder(const char* path, unsigned permissions) {
    return ::mkdir(path, mode_t(permissions));
}

int renameAt(int fromFolder, const char* from, int toFolder, const char* to) {
    return ::renameat(fromFolder, from, toFolder, to);
}

bool renameReplacesOpenFiles() {
    // On Linux a rename may replace a target that is still open elsewhere.
    return true;
}

int renameNoReplace(int fromFolder, const char* from, int toFolder, const char* to) {
    // Fails with EEXIST instead of replacing an existing target.
    return ::renameat2(fromFolder, from, toFolder, to, RENAME_NOREPLACE);
}

int linkAt(int fromFolder, const char* from, int toFolder, const char* to) {
    return ::linkat(fromFolder, from, toFolder, to, 0);
}

int nameUnnamed(int fd, int folder, const char* name) {
    // Linking the descriptor itself saves a walk through /proc, but the kernel allows it only to
    // a privileged process or (from Linux 6.10) to the one that opened the file; once refused,
    // every later file goes through /proc.
    static std::atomic<bool> emptyPathRefused{false};
    const bool tryEmptyPath = !emptyPathRefused.load(std::memory_order_relaxed);
    if (tryEmptyPath) {
        if (::linkat(fd, "", folder, name, AT_EMPTY_PATH) == 0)
            return 0;
        // Any error other than these two is the real answer, and /proc is not tried.
        if (errno != ENOENT && errno != EPERM)
            return -1;
    }
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    // /proc/self/fd/N is a link to the file, so AT_SYMLINK_FOLLOW is needed to link the file and
    // not the link itself.
    const int rc = ::linkat(AT_FDCWD, self.constData(), folder, name, AT_SYMLINK_FOLLOW);
    // Only a /proc success after a refused empty path sets the flag, so a /proc failure leaves
    // later calls trying the empty path again.
    if (rc == 0 && tryEmptyPath)
        emptyPathRefused.store(true, std::memory_order_relaxed);
    return rc;
}

int syncData(int fd) {
    return ::fdatasync(fd);
}

int syncAll(int fd) {
    return ::fsync(fd);
}

int syncDisk(int fd) {
    return ::syncfs(fd);
}

int setTimes(int fd, std::int64_t accessedNs, std::int64_t modifiedNs) {
    const auto time = [](std::int64_t ns) {
        // UTIME_OMIT leaves that time as it is. In the array, index 0 is access and index 1 is
        // modification.
        return ns == kKeepTime ? timespec{0, UTIME_OMIT} : timeOf(ns);
    };
    const struct timespec times[2] = {time(accessedNs), time(modifiedNs)};
    return ::futimens(fd, times);
}

int setPermissions(int fd, unsigned permissions) {
    return ::fchmod(fd, mode_t(permissions & 07777));
}

int setOwner(int fd, std::uint32_t owner, std::uint32_t group) {
    return ::fchown(fd, uid_t(owner), gid_t(group));
}

bool privileged() {
    return ::geteuid() == 0;
}

void copyExtendedAttributes(int folder, const char* name, int out) {
    // Cheap first check: most files have no attributes, and these skip the /proc path altogether.
    if (attributeListSize(folder, name) <= 0)
        return;
    const QByteArray path = reachable(folder, name);
    const ssize_t size = ::llistxattr(path.constData(), nullptr, 0);
    if (size <= 0)
        return;
    // Sized from the call just made. If attributes were added in between, the read fails, got is
    // negative, and nothing is copied.
    QByteArray names(size, '\0');
    const ssize_t got = ::llistxattr(path.constData(), names.data(), size_t(size));
    // The list is a run of NUL-terminated names. at moves past each name before its value is read,
    // so a skipped name does not stall the loop.
    for (qsizetype at = 0; got > 0 && at < got;) {
        const char* attribute = names.constData() + at;
        at += qsizetype(std::strlen(attribute)) + 1;
        const ssize_t length = ::lgetxattr(path.constData(), attribute, nullptr, 0);
        if (length < 0)
            continue;
        QByteArray value(length, '\0');
        // Copies only a value read back whole. A name the destination rejects is dropped without
        // failing the rest.
        if (::lgetxattr(path.constData(), attribute, value.data(), size_t(length)) == length)
            (void)::fsetxattr(out, attribute, value.constData(), size_t(length), 0);
    }
}

int lock(int fd, bool exclusive, bool wait) {
    // Whole-file lock tied to the open file description. Without wait, a conflicting lock makes
    // the call fail with EWOULDBLOCK at once.
    return ::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | (wait ? 0 : LOCK_NB));
}

int unlock(int fd) {
    return ::flock(fd, LOCK_UN);
}

bool recordLocked(int fd) {
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    // Start 0 and length 0 cover the whole file. The kernel sets l_type to F_UNLCK only when a
    // write lock could be placed, and a failed query also counts as locked.
    return ::fcntl(fd, F_OFD_GETLK, &probe) != 0 || probe.l_type != F_UNLCK;
}

int diskFactsOf(int fd, DiskFacts* facts) {
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0)
        return -1;
    // f_bavail counts the blocks open to an unprivileged user, excluding any reserve.
    facts->available = std::int64_t(fs.f_bavail) * std::int64_t(fs.f_bsize);
    facts->total = std::int64_t(fs.f_blocks) * std::int64_t(fs.f_bsize);
    // On ext4 (Linux 6.18) writing to an unnamed file took about twice the CPU time of writing
    // to a named one (1 GiB: 0.75 s against 0.35 s; no such gap on XFS).
    facts->writesLargeDataFasterNamed = static_cast<unsigned long>(fs.f_type) == 0xEF53UL;
    // Network and user-space file systems flush each file on its own (their syncfs may not
    // reach the server); everywhere else one syncfs writes them all, and the kernel keeps any
    // write error of a file for that file's own fdatasync to tell.
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x6969UL:     // NFS
    case 0x517BUL:     // SMB
    case 0xFF534D42UL: // CIFS
    case 0xFE534D42UL: // SMB2
    case 0x65735546UL: // FUSE
        // These types make callers fdatasync each file themselves.
        facts->syncDiskServes = false;
        break;
    default:
        facts->syncDiskServes = true;
    }
    return 0;
}

std::uint64_t mountIdentity(int fd) {
    // STATX_MNT_ID_UNIQUE (Linux 6.8), which the C library's headers may not name yet.
    constexpr unsigned kUniqueMountId = 0x00004000U;
    struct statx st {};
    // A kernel without this id ignores the requested bit, so stx_mask is checked as well. 0 means
    // no id. AT_STATX_DONT_SYNC spares a round trip on network file systems.
    if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, kUniqueMountId, &st) != 0 ||
        !(st.stx_mask & kUniqueMountId))
        return 0;
    return st.stx_mnt_id;
}

QString fileSystemKind(int fd) {
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0)
        return {};
    return kindOf(fd, static_cast<unsigned long>(fs.f_type));
}

bool folderFoldsCase(int folder) {
    // A separate descriptor keeps the ioctl off the caller's folder. Any failure answers false.
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    const bool folds =
        ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & 0x40000000); // casefold
    ::close(fd);
    return folds;
}

void prepareProcessForWriting() {
    ::signal(SIGXFSZ, SIG_IGN);
    ::signal(SIGPIPE, SIG_IGN);
}

std::int64_t openFileLimit() {
    struct rlimit files {};
    // 0 stands for both unlimited and unknown.
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY)
        return 0;
    return std::int64_t(files.rlim_cur);
}

void raiseOpenFileLimit() {
    struct rlimit files {};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        // For example, soft 1024 and hard 524288 become 65536, and hard 4096 gives 4096.
        files.rlim_cur = std::min<rlim_t>(files.rlim_max, 65536);
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
}

struct FolderReader::State {
    DIR* dir = nullptr;
    // Holds the entry that next() last returned. The pointer stays valid until next() is called
    // again.
    Entry entry{};
};

FolderReader::FolderReader(const char* path)
    : state_(new State) {
    // On failure the object stays, and isOpen() is false with error_ holding errno.
    state_->dir = ::opendir(path);
    if (!state_->dir)
        error_ = errno;
}

FolderReader::FolderReader(int folder)
    : state_(new State) {
    // fdopendir takes over its descriptor and closedir closes it, so a fresh one is opened to
    // leave the caller's folder open. errno is read before close, which may change it.
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
        state_->dir = ::fdopendir(fd);
    if (!state_->dir) {
        error_ = errno;
        if (fd >= 0)
            ::close(fd);
    }
}

FolderReader::~FolderReader() {
    if (state_->dir)
        ::closedir(state_->dir);
    delete state_;
}

bool FolderReader::isOpen() const {
    return state_->dir != nullptr;
}

int FolderReader::fd() const {
    // The descriptor belongs to the stream and closes with it.
    return state_->dir ? ::dirfd(state_->dir) : -1;
}

const FolderReader::Entry* FolderReader::next() {
    if (!state_->dir)
        return nullptr;
    for (;;) {
        // readdir returns null both at the end and on error. Clearing errno first makes error_ 0
        // at a normal end.
        errno = 0;
        const dirent* entry = ::readdir(state_->dir);
        if (!entry) {
            error_ = errno;
            return nullptr;
        }
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        // File systems that report no type give DT_UNKNOWN, which stays kOther.
        Kind kind = Kind::kOther;
        switch (entry->d_type) {
        case DT_REG:
            kind = Kind::kFile;
            break;
        case DT_DIR:
            kind = Kind::kFolder;
            break;
        case DT_LNK:
            kind = Kind::kLink;
            break;
        case DT_FIFO:
            kind = Kind::kPipe;
            break;
        case DT_SOCK:
            kind = Kind::kSocket;
            break;
        case DT_CHR:
        case DT_BLK:
            kind = Kind::kDevice;
            break;
        default:
            break;
        }
        state_->entry = Entry{name, kind, std::uint64_t(entry->d_ino)};
        return &state_->entry;
    }
}

namespace {

// A folder only this user can reach: its own, not a link, no group or other access.
bool isPrivateFolder(const QString& folder) {
    struct stat st {};
    // lstat, so a link to a private folder does not count.
    return ::lstat(QFile::encodeName(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

} // namespace

QString userStateFolder() {
    const QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative or empty value is ignored. Unset, it gives HOME/.local/state.
    return QDir::isAbsolutePath(state) ? state : QDir::homePath() + QLatin1String("/.local/state");
}

QString privateRuntimeFolder() {
    // The session's runtime folder; where nobody says which (cron does not), the one logind
    // keeps for the user's sessions, so that a run from cron finds what the session's left.
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        runtime = QStringLiteral("/run/user/%1").arg(::geteuid());
    if (isPrivateFolder(runtime))
        return runtime;
    // Without one, a folder of our own; never the working folder or a name others can take.
    const QString own =
        QDir::tempPath() + QStringLiteral("/replicanto-runtime-%1").arg(::geteuid());
    ::mkdir(QFile::encodeName(own).constData(), 0700);
    // mkdir's result is ignored, since the folder may already exist. The check then refuses one
    // that is owned by someone else or open to others, and an empty string means there is none.
    return isPrivateFolder(own) ? own : QString();
}

int longestName() {
    return NAME_MAX;
}

int longestPath() {
    return PATH_MAX;
}

QString errorText(int error) {
    // Turns errno into the C library's message for it.
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace platform::files
