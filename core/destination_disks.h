#pragma once

#include "platform/mounts.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <map>
#include <mutex>
#include <optional>

namespace core {

// A file system as a destination knows it.
struct Disk {
    QString id;   // "UUID=…" where the file system has one, else "LABEL=…", else "type:source"
    QString name; // as the user knows it: "STICK (UUID 1234-ABCD)", "//nas/photos (cifs)"
};

// Where a folder lies now: on which disk, mounted where.
struct DiskPlace {
    Disk disk;
    QString mountPoint;
};

// The disk and mount point of a folder, or of the nearest folder above it that exists. Empty
// when the system cannot tell (no mount table).
std::optional<DiskPlace> diskPlaceOf(const QString& folder);

// The disk and mount point of an open folder, found by the mount it lies on rather than by a
// path, which may lead elsewhere by now. *detached is set where that mount is no longer in the
// system's table (unmounted lazily, or its disk pulled); empty then, and where the system cannot
// tell.
std::optional<DiskPlace> diskPlaceOfOpen(int fd, bool* detached);

// A destination folder as the disk memory keys it: absolute, cleaned, without a trailing
// separator.
QString destinationKey(const QString& folder);

// Which disk each destination folder lies on, learnt on its first good copy, with the other
// disks the user accepted there. Kept in the state folder ($XDG_STATE_HOME/Quillmere/
// Replicanto-disks.json), apart from the settings: it is what the program saw, not a choice.
class DiskMemory {
public:
    struct Known {
        QString mountPoint;
        QList<Disk> disks; // the first learnt, then those accepted
    };

    explicit DiskMemory(QString path = defaultPath());
    static QString defaultPath();
    // The memory of this user, read.
    static DiskMemory ofThisUser();

    // Reads the file; a missing file is an empty memory. Answers what went wrong, or empty.
    QString load();
    std::optional<Known> find(const QString& folder) const;
    // The disk found at `folder` is one of its own from now on: learnt when the folder was
    // unknown, accepted beside the others when it was known.
    void remember(const QString& folder, const DiskPlace& place);
    // Adds what this memory learnt to the file as it stands now (another run may have written
    // it meanwhile) and replaces the file whole. Answers what went wrong, or empty.
    QString save() const;

private:
    QString path_;
    std::map<QString, Known> known_;
    std::map<QString, Known> learnt_; // since load(), for save()
};

// A destination refused because another disk than its own is there.
struct DiskRefusal {
    QString folder;
    DiskPlace found;
    QStringList own; // the names of its own disks
};

// A destination's own disk, not connected where the folder knows it but mounted at another
// place (a stale folder took its usual mount point's name): "STICK is connected at
// /media/user/STICK1, not at /media/user/STICK".
struct DiskMove {
    QString folder;   // the destination folder, as destinationKey gives it
    QString disk;     // its label, or its name where it has none
    QString ownPoint; // where it was mounted when the folder learnt it
    QString nowAt;    // where it is mounted now

    QString text() const;
    // Where `path`, at or below ownPoint, lies on the disk where it is now; empty where it is
    // not below ownPoint.
    QString movedPath(const QString& path) const;
};

// The disk now at a known destination folder, where it is not one of the folder's own but is
// mounted where they were, so that the user may accept it; empty otherwise (the folder is new,
// its disk is there, or no disk is).
std::optional<DiskRefusal> otherDiskAt(const QString& folder, const DiskMemory& memory);

// `folder` lies on one of its own disks, or has none known yet.
bool onOwnDisk(const QString& folder, const DiskMemory& memory);

// The user accepts `place` as a disk of `folder`: stored at once. Answers what went wrong, or
// empty.
QString acceptDisk(const QString& folder, const DiskPlace& place);

// Asked before anything is written into a destination folder, once per folder and run: it
// refuses a folder whose own disk is not connected (the folder now lies on the file system
// below, such as the system disk) and one where another disk is mounted. Safe to share between
// the writers of a run.
class DiskGuard {
public:
    // `tablePoints`: the mount points of the system's file system table.
    explicit DiskGuard(DiskMemory memory = DiskMemory::ofThisUser(),
                       QStringList tablePoints = platform::tableMountPoints());

    // Why nothing may be written into `folder`; empty when it may. With `fd`, the folder opened,
    // the disk is the one that handle lies on. No lock is held while the disk is looked at: a
    // destination that does not answer holds up no other.
    QString problem(const QString& folder, int fd = -1);
    // A copy was made, or found unchanged, in `folder`: a folder met for the first time learns
    // its disk.
    void madeCopy(const QString& folder);
    // The folders refused because another disk was there.
    QList<DiskRefusal> refusals() const;
    // The folders refused because their own disk was mounted elsewhere, one for each place.
    QList<DiskMove> moves() const;
    // Keeps what this run learnt. Answers what went wrong, or empty.
    QString keep() const;

private:
    // *gone is set where the folder's own disk is not at its place: nothing is written there,
    // and the disk is looked for elsewhere.
    QString check(const QString& key, const std::optional<DiskPlace>& place,
                  std::optional<DiskMemory::Known>* gone);

    mutable std::mutex mutex_;
    DiskMemory memory_;
    QStringList tablePoints_;
    std::map<QString, QString> answers_;      // the problem of each folder met
    std::map<QString, DiskPlace> newFolders_; // met for the first time, not yet learnt
    QList<DiskRefusal> refusals_;
    QList<DiskMove> moves_;
    // By the mount point a folder's own disk was missed at: where that disk is now, if anywhere.
    std::map<QString, std::optional<DiskMove>> elsewhere_;
    bool learnt_ = false;
};

} // namespace core
