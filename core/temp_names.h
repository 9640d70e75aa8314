#pragma once

#include "core/copy_routes.h"

#include <QByteArray>

#include <functional>

namespace core {

// The names a copy gives its files in a destination folder while it works: "~replicanto-" and
// ten letters or digits for the new data, "~replicanto-old-" and ten for a second name of a
// replaced target that is freed in the background. Folder copies skip "~" names, so none of
// them is ever copied on.
bool isOurTempName(const QByteArray& name);

// A file for the new data, in `folder` (a descriptor, or platform::files::kHere with `prefix`
// naming the folder). Where the file system offers unnamed files the data is written before any
// name exists, so a run killed while copying leaves nothing behind; giveName() links it under a
// "~replicanto-new-" name, which a sweep leaves alone until it is a day old, just before it is
// renamed over its target. Elsewhere the file is created under a "~replicanto-new-" name,
// locked, and only then renamed to its temporary name, so a sweep by another run never meets
// it unlocked; that name is held under an advisory lock (flock) for as long as the object
// lives. Where the file system has no locks (NFS without its lock service) the file goes
// without one: a sweep there cannot take a lock either, so it removes nothing.
// Large data on ext4 goes to a named file from the start, see kNamedFrom.
class LockedTemp {
public:
    // From this size on, data for a folder on ext4 is written to a named file even though an
    // unnamed one could be had: there (Linux 6.18) writing to an unnamed file took about twice
    // the CPU time of writing to a named one (1 GiB: 0.75 s against 0.35 s; no such gap on
    // XFS). Should the run be killed, the next one's sweep removes the named file.
    static constexpr qint64 kNamedFrom = qint64(1) << 20;

    LockedTemp(int folder, const QByteArray& prefix, qint64 size = 0,
               const CopyRoutes& routes = {});
    ~LockedTemp();
    LockedTemp(const LockedTemp&) = delete;
    LockedTemp& operator=(const LockedTemp&) = delete;

    // The descriptor to write to, or -1 with error() telling why.
    int fd() const { return fd_; }
    int error() const { return error_; }
    // A descriptor of the same open file that stays open until the object goes: for flushing
    // the data after closeData().
    int lockFd() const { return lock_; }
    // Closes the data descriptor (the lock stays) and answers the errno of a failed close, or 0.
    int closeData();
    // Gives the file its temporary name, if it has none yet; 0 or an errno value.
    int giveName();
    // The temporary name (relative to the folder descriptor); empty while the file has none.
    const QByteArray& name() const { return name_; }
    // Removes the name, if any; the next rename has taken it over otherwise.
    void removeName();
    // After a rename the name no longer exists; only the lock is left to drop.
    void forgetName() { name_.clear(); }

private:
    int renameToLocked();
    // Tries random temporary names with `take` (0, or -1 with errno) until one is free.
    int takeFreshName(const std::function<int(const QByteArray&)>& take, const char* stem);

    int folder_;
    QByteArray prefix_;
    QByteArray name_;
    int fd_ = -1;
    int lock_ = -1;
    int error_ = 0;
};

// Gives a target that is about to be replaced a second, locked "~replicanto-old-" name. Answers
// the name, or an empty one when that did not work; *lock is the descriptor that holds the lock
// until the name is removed.
QByteArray linkOldTarget(int folder, const QByteArray& prefix, const QByteArray& target, int* lock);

// Removes what killed or crashed runs left in a folder: only names of exactly our pattern, only
// regular files of the user running it, not changed in the last few seconds (a live run may be
// about to lock a file it just made), and only those whose lock (flock, and no fcntl lock
// either) can be taken: no live run holds them. Links, pipes and devices are never opened.
// Answers how many were removed. `locksServe` false sweeps as where the file system has no
// locks: nothing.
int sweepLeftovers(const QByteArray& folder, bool locksServe = true);
// The same in a folder opened before (a descriptor of any kind, one to name things by too).
int sweepLeftovers(int folder, bool locksServe = true);

} // namespace core
