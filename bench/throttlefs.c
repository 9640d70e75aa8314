// throttlefs: a pass-through FUSE file system whose writes go no faster than a given rate, so a
// copy into a few such mounts stands in for a USB stick, a network share and a disk side by
// side on one machine.
//
// It mirrors a backing folder. Every write to the mount draws from one token bucket per mount,
// shared by all writers (all files, all threads), filled at the rate given; reads, folder work
// and flushes are not held back. A flush (fsync/fdatasync) is passed on to the backing file.
//
// Build (Debian: apt-get install libfuse3-dev fuse3):
//   gcc -O2 -Wall -Wextra -o throttlefs bench/throttlefs.c $(pkg-config --cflags --libs fuse3)
// Mount (-f keeps it in the foreground; without it the daemon goes to the background):
//   ./throttlefs /var/tmp/backing /mnt/slow -o rate=20        # 20 MB/s (10^6 bytes a second)
//   ./throttlefs /var/tmp/backing /mnt/slow -o rate=20,burst=50  # bucket of 50 ms of writes
// Unmount:
//   fusermount3 -u /mnt/slow
//
// rate=0 (the default) leaves writes uncapped. Files are created as the user running the
// daemon, so mount it as the user who copies. Multi-threaded (fuse_main's default), writes of up
// to 1 MiB a request (libfuse 3's default max_write). Not offered: O_TMPFILE, copy_file_range,
// extended attributes (callers fall back or do without); locks are left to the kernel. libfuse's
// path layer gives each name of a hard-linked file its own kernel inode: the names share their
// inode number and data but not their cached attributes (up to a second stale) or their locks.
#define _GNU_SOURCE
#define FUSE_USE_VERSION 31

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <limits.h>
#include <pthread.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

// ---- the bucket -----------------------------------------------------------------------------

struct bucket {
    pthread_mutex_t lock;
    double bytesPerSecond; // 0: no cap
    double burstSeconds;   // how much unused time an idle mount may save up
    double next;           // when the bytes taken so far will have drained, monotonic seconds
};

static struct bucket bucket = {PTHREAD_MUTEX_INITIALIZER, 0.0, 0.05, 0.0};

static double monotonicNow(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}

// Takes `bytes` from the bucket and sleeps until they have drained at the mount's rate. Writers
// queue in the order they arrive; each sleeps only for its own share, so several writers
// together get the rate, not each of them.
static void throttle(size_t bytes) {
    if (bucket.bytesPerSecond <= 0.0)
        return;
    pthread_mutex_lock(&bucket.lock);
    const double now = monotonicNow();
    if (bucket.next < now - bucket.burstSeconds)
        bucket.next = now - bucket.burstSeconds;
    bucket.next += (double)bytes / bucket.bytesPerSecond;
    const double wake = bucket.next;
    pthread_mutex_unlock(&bucket.lock);
    if (wake <= now)
        return;
    struct timespec until;
    until.tv_sec = (time_t)wake;
    until.tv_nsec = (long)((wake - (double)until.tv_sec) * 1e9);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, NULL) == EINTR) {
    }
}

// ---- paths ----------------------------------------------------------------------------------

static int backing = -1; // the backing folder, opened once; every call works relative to it

// FUSE paths start with '/'; relative to the backing folder they are the rest, or ".".
static const char* rel(const char* path) {
    while (*path == '/')
        ++path;
    return *path ? path : ".";
}

static int fail(void) {
    return -errno;
}

// ---- attributes -----------------------------------------------------------------------------

static int tGetattr(const char* path, struct stat* st, struct fuse_file_info* fi) {
    int rc = fi ? fstat((int)fi->fh, st) : fstatat(backing, rel(path), st, AT_SYMLINK_NOFOLLOW);
    return rc == 0 ? 0 : fail();
}

static int tAccess(const char* path, int mask) {
    return faccessat(backing, rel(path), mask, 0) == 0 ? 0 : fail();
}

static int tChmod(const char* path, mode_t mode, struct fuse_file_info* fi) {
    int rc = fi ? fchmod((int)fi->fh, mode) : fchmodat(backing, rel(path), mode, 0);
    return rc == 0 ? 0 : fail();
}

static int tChown(const char* path, uid_t uid, gid_t gid, struct fuse_file_info* fi) {
    int rc = fi ? fchown((int)fi->fh, uid, gid)
                : fchownat(backing, rel(path), uid, gid, AT_SYMLINK_NOFOLLOW);
    return rc == 0 ? 0 : fail();
}

static int tTruncate(const char* path, off_t size, struct fuse_file_info* fi) {
    if (fi)
        return ftruncate((int)fi->fh, size) == 0 ? 0 : fail();
    int fd = openat(backing, rel(path), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return fail();
    int rc = ftruncate(fd, size) == 0 ? 0 : fail();
    close(fd);
    return rc;
}

static int tUtimens(const char* path, const struct timespec ts[2], struct fuse_file_info* fi) {
    int rc =
        fi ? futimens((int)fi->fh, ts) : utimensat(backing, rel(path), ts, AT_SYMLINK_NOFOLLOW);
    return rc == 0 ? 0 : fail();
}

static int tStatfs(const char* path, struct statvfs* out) {
    (void)path;
    return fstatvfs(backing, out) == 0 ? 0 : fail();
}

// ---- names ----------------------------------------------------------------------------------

static int tMkdir(const char* path, mode_t mode) {
    return mkdirat(backing, rel(path), mode) == 0 ? 0 : fail();
}

static int tRmdir(const char* path) {
    return unlinkat(backing, rel(path), AT_REMOVEDIR) == 0 ? 0 : fail();
}

static int tUnlink(const char* path) {
    return unlinkat(backing, rel(path), 0) == 0 ? 0 : fail();
}

static int tRename(const char* from, const char* to, unsigned int flags) {
    if (flags & ~(unsigned int)(RENAME_NOREPLACE | RENAME_EXCHANGE))
        return -EINVAL;
    return renameat2(backing, rel(from), backing, rel(to), flags) == 0 ? 0 : fail();
}

static int tLink(const char* from, const char* to) {
    return linkat(backing, rel(from), backing, rel(to), 0) == 0 ? 0 : fail();
}

static int tSymlink(const char* target, const char* path) {
    return symlinkat(target, backing, rel(path)) == 0 ? 0 : fail();
}

static int tReadlink(const char* path, char* buffer, size_t size) {
    if (size == 0)
        return -EINVAL;
    ssize_t n = readlinkat(backing, rel(path), buffer, size - 1);
    if (n < 0)
        return fail();
    buffer[n] = '\0';
    return 0;
}

// ---- folders --------------------------------------------------------------------------------

static int tOpendir(const char* path, struct fuse_file_info* fi) {
    int fd = openat(backing, rel(path), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return fail();
    DIR* dir = fdopendir(fd);
    if (!dir) {
        int error = errno;
        close(fd);
        return -error;
    }
    fi->fh = (uint64_t)(uintptr_t)dir;
    return 0;
}

static DIR* dirOf(struct fuse_file_info* fi) {
    return (DIR*)(uintptr_t)fi->fh;
}

// The whole folder in one go (offset 0 for every entry): libfuse keeps it and hands it out in
// pieces, which is simplest and right for folders that change while being read.
static int tReaddir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t offset,
                    struct fuse_file_info* fi, enum fuse_readdir_flags flags) {
    (void)path;
    (void)offset;
    (void)flags;
    DIR* dir = dirOf(fi);
    rewinddir(dir);
    errno = 0;
    for (struct dirent* entry; (entry = readdir(dir)) != NULL; errno = 0) {
        struct stat st;
        memset(&st, 0, sizeof st);
        st.st_ino = entry->d_ino;
        st.st_mode = (mode_t)DTTOIF(entry->d_type);
        if (fill(buffer, entry->d_name, &st, 0, 0))
            return 0;
    }
    return errno ? -errno : 0;
}

static int tReleasedir(const char* path, struct fuse_file_info* fi) {
    (void)path;
    closedir(dirOf(fi));
    return 0;
}

static int tFsyncdir(const char* path, int datasync, struct fuse_file_info* fi) {
    (void)path;
    int fd = dirfd(dirOf(fi));
    int rc = datasync ? fdatasync(fd) : fsync(fd);
    return rc == 0 ? 0 : fail();
}

// ---- files ----------------------------------------------------------------------------------

static int tOpen(const char* path, struct fuse_file_info* fi) {
    int fd = openat(backing, rel(path), fi->flags | O_CLOEXEC);
    if (fd < 0)
        return fail();
    fi->fh = (uint64_t)fd;
    return 0;
}

static int tCreate(const char* path, mode_t mode, struct fuse_file_info* fi) {
    int fd = openat(backing, rel(path), fi->flags | O_CREAT | O_CLOEXEC, mode);
    if (fd < 0)
        return fail();
    fi->fh = (uint64_t)fd;
    return 0;
}

static int tRead(const char* path, char* buffer, size_t size, off_t offset,
                 struct fuse_file_info* fi) {
    (void)path;
    ssize_t n = pread((int)fi->fh, buffer, size, offset);
    return n < 0 ? fail() : (int)n;
}

static int tWrite(const char* path, const char* buffer, size_t size, off_t offset,
                  struct fuse_file_info* fi) {
    (void)path;
    throttle(size);
    ssize_t n = pwrite((int)fi->fh, buffer, size, offset);
    return n < 0 ? fail() : (int)n;
}

// Called at every close() of a descriptor of the file: closing a duplicate reports a write
// error of the backing file, as close() would, without closing the file itself.
static int tFlush(const char* path, struct fuse_file_info* fi) {
    (void)path;
    int fd = dup((int)fi->fh);
    if (fd < 0)
        return fail();
    return close(fd) == 0 ? 0 : fail();
}

static int tRelease(const char* path, struct fuse_file_info* fi) {
    (void)path;
    close((int)fi->fh);
    return 0;
}

static int tFsync(const char* path, int datasync, struct fuse_file_info* fi) {
    (void)path;
    int fd = (int)fi->fh;
    int rc = datasync ? fdatasync(fd) : fsync(fd);
    return rc == 0 ? 0 : fail();
}

static int tFallocate(const char* path, int mode, off_t offset, off_t length,
                      struct fuse_file_info* fi) {
    (void)path;
    return fallocate((int)fi->fh, mode, offset, length) == 0 ? 0 : fail();
}

// ---- mount ----------------------------------------------------------------------------------

static void* tInit(struct fuse_conn_info* conn, struct fuse_config* cfg) {
    (void)conn;
    cfg->use_ino = 1; // the backing inode numbers: hard links show as one file
    return NULL;
}

static const struct fuse_operations operations = {
    .getattr = tGetattr,
    .readlink = tReadlink,
    .mkdir = tMkdir,
    .unlink = tUnlink,
    .rmdir = tRmdir,
    .symlink = tSymlink,
    .rename = tRename,
    .link = tLink,
    .chmod = tChmod,
    .chown = tChown,
    .truncate = tTruncate,
    .open = tOpen,
    .read = tRead,
    .write = tWrite,
    .statfs = tStatfs,
    .flush = tFlush,
    .release = tRelease,
    .fsync = tFsync,
    .opendir = tOpendir,
    .readdir = tReaddir,
    .releasedir = tReleasedir,
    .fsyncdir = tFsyncdir,
    .init = tInit,
    .access = tAccess,
    .create = tCreate,
    .utimens = tUtimens,
    .fallocate = tFallocate,
};

struct options {
    double rateMB;  // MB/s, 10^6 bytes
    double burstMs; // size of the bucket, in milliseconds of writing at the rate
    const char* backing;
};

static const struct fuse_opt optionSpecs[] = {
    {"rate=%lf", offsetof(struct options, rateMB), 0},
    {"burst=%lf", offsetof(struct options, burstMs), 0},
    FUSE_OPT_END,
};

// The first argument that is not an option is the backing folder; the rest go to libfuse.
static int takeArgument(void* data, const char* arg, int key, struct fuse_args* args) {
    (void)args;
    struct options* options = data;
    if (key == FUSE_OPT_KEY_NONOPT && options->backing == NULL) {
        options->backing = arg;
        return 0;
    }
    return 1;
}

int main(int argc, char* argv[]) {
    struct fuse_args args = FUSE_ARGS_INIT(argc, argv);
    struct options options = {0.0, 50.0, NULL};
    if (fuse_opt_parse(&args, &options, optionSpecs, takeArgument) != 0)
        return 1;
    if (options.backing == NULL || options.rateMB < 0.0 || options.burstMs < 0.0) {
        fprintf(stderr, "usage: %s BACKING_FOLDER MOUNTPOINT [-f] [-o rate=MB_PER_S,burst=MS]\n",
                argv[0]);
        return 2;
    }
    backing = open(options.backing, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (backing < 0) {
        perror(options.backing);
        return 1;
    }
    bucket.bytesPerSecond = options.rateMB * 1e6;
    bucket.burstSeconds = options.burstMs / 1e3;
    umask(0); // the caller's mode arrives already masked by the caller's umask
    int rc = fuse_main(args.argc, args.argv, &operations, NULL);
    fuse_opt_free_args(&args);
    return rc;
}
