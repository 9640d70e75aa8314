/*
 * Tells which file system a destination folder lies on, remembers that in a JSON file, and refuses
 * writes into a folder whose own disk is missing or replaced. diskPlaceOf and diskPlaceOfOpen turn
 * a path or an open descriptor into a Disk and a mount point. DiskMemory reads known_, and save
 * merges learnt_ into a fresh reading of the file. DiskGuard::problem answers once per folder key
 * under a mutex through check, and where the own disk is missing it searches the other mounts once
 * per mount point. madeCopy lets first-met folders learn their disk, and keep saves what was
 * learnt.
 */
#include "core/destination_disks.h"

#include "core/destination_folder.h"
#include "core/state_folder.h"
#include "platform/file_calls.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>

namespace core {

namespace {

// `inner` lies inside `outer`, and is not `outer` itself.
bool isBelow(const QString& outer, const QString& inner) {
    // Every other absolute path lies below the root, e.g. "/media", but "/" itself does not.
    if (outer == QLatin1String("/"))
        return inner.size() > 1 && inner.startsWith(QLatin1Char('/'));
    // The separator check keeps "/mnt/STICK1" from counting as below "/mnt/STICK". For outer
    // "/mnt" and inner "/mnt/a": 6 > 5 and at(4) is '/', so it is true.
    return inner.size() > outer.size() + 1 && inner.startsWith(outer) &&
           inner.at(outer.size()) == QLatin1Char('/');
}

// Prefers the UUID, then the label, then type and source. For example, with neither a UUID nor a
// label, type "ext4" and source "/dev/sdb1" give the id "ext4:/dev/sdb1" and the name "/dev/sdb1
// (ext4)".
Disk diskOf(const platform::Mount& m, const platform::Volume& v) {
    if (!v.uuid.isEmpty()) {
        const QString uuid = QStringLiteral("UUID ") + v.uuid;
        return {QStringLiteral("UUID=") + v.uuid,
                v.label.isEmpty() ? uuid : QStringLiteral("%1 (%2)").arg(v.label, uuid)};
    }
    if (!v.label.isEmpty())
        return {QStringLiteral("LABEL=") + v.label, v.label};
    return {m.type + QLatin1Char(':') + m.source, QStringLiteral("%1 (%2)").arg(m.source, m.type)};
}

// Its own disk's mount point still has a mount: the folder does not lie on the file system
// below it now.
bool stillMounted(const DiskMemory::Known& known, const DiskPlace& place) {
    // Say the own mount point is "/media/u/S" and the place's mount point is "/": the own point is
    // below "/", so the result is false. A different disk mounted at the very same point gives
    // equal points, so the result is true.
    return known.mountPoint == place.mountPoint || !isBelow(place.mountPoint, known.mountPoint);
}

// Returns nothing once the place's disk id matches any own disk. Otherwise it returns a refusal
// that lists the names of all the own disks.
std::optional<DiskRefusal> otherDisk(const QString& key, const DiskMemory::Known& known,
                                     const DiskPlace& place) {
    DiskRefusal refusal{key, place, {}};
    for (const Disk& d : known.disks) {
        if (d.id == place.disk.id)
            return std::nullopt;
        refusal.own << d.name;
    }
    return refusal;
}

Disk diskOf(const platform::Mount& m) {
    return diskOf(m, platform::volumeOf(m.source));
}

QString notConnected(const QString& folder) {
    return QStringLiteral("the disk of %1 is not connected").arg(folder);
}

// One of `known`'s own disks mounted at another place than its own, if any (its folder left
// empty).
std::optional<DiskMove> mountedElsewhere(const DiskMemory::Known& known) {
    // The known mount point is skipped: the disk is sought only at other places.
    for (const platform::Mount& m : platform::mountTable()) {
        if (m.point == known.mountPoint)
            continue;
        const platform::Volume v = platform::volumeOf(m.source);
        const Disk disk = diskOf(m, v);
        for (const Disk& own : known.disks) {
            if (own.id == disk.id)
                return DiskMove{
                    {}, v.label.isEmpty() ? disk.name : v.label, known.mountPoint, m.point};
        }
    }
    return std::nullopt;
}

QJsonObject toJson(const QString& folder, const DiskMemory::Known& known) {
    QJsonArray disks;
    for (const Disk& d : known.disks)
        disks.append(QJsonObject{{QStringLiteral("id"), d.id}, {QStringLiteral("name"), d.name}});
    return QJsonObject{{QStringLiteral("folder"), folder},
                       {QStringLiteral("mountPoint"), known.mountPoint},
                       {QStringLiteral("disks"), disks}};
}

// to[folder] makes the entry when it is missing. The mount point always takes the latest value,
// and a disk is appended only if its id is new, so no id is stored twice.
void add(std::map<QString, DiskMemory::Known>& to, const QString& folder, const DiskPlace& place) {
    DiskMemory::Known& k = to[folder];
    k.mountPoint = place.mountPoint;
    for (const Disk& d : k.disks) {
        if (d.id == place.disk.id)
            return;
    }
    k.disks.append(place.disk);
}

} // namespace

QString destinationKey(const QString& folder) {
    return QDir::cleanPath(QDir(folder).absolutePath());
}

std::optional<DiskPlace> diskPlaceOf(const QString& folder) {
    QString path = destinationKey(folder);
    // Up to the nearest folder that is there; a root ("/", "D:/") is its own parent.
    for (QString parent; !QFileInfo::exists(path) && (parent = QFileInfo(path).path()) != path;)
        path = parent;
    // Symlinks are resolved so that the mount found is the one the real path lies on. When that
    // fails, the cleaned path is used.
    const QString real = QFileInfo(path).canonicalFilePath();
    const auto mount = platform::mountHolding(platform::mountTable(), real.isEmpty() ? path : real);
    if (!mount)
        return std::nullopt;
    return DiskPlace{diskOf(*mount), mount->point};
}

std::optional<DiskPlace> diskPlaceOfOpen(int fd, bool* detached) {
    *detached = false;
    // The lookup goes by the mount of the descriptor, not by a path that may now lead elsewhere.
    const std::optional<int> id = platform::mountIdOf(fd);
    const QList<platform::Mount> table = platform::mountTable();
    // With no id or no table the system cannot tell, and detached stays false.
    if (!id || table.isEmpty())
        return std::nullopt;
    if (const std::optional<platform::Mount> m = platform::mountWithId(table, *id))
        return DiskPlace{diskOf(*m), m->point};
    *detached = true;
    return std::nullopt;
}

DiskMemory::DiskMemory(QString path)
    : path_(std::move(path)) {}

QString DiskMemory::defaultPath() {
    return stateFolderPath() + QStringLiteral("/Replicanto-disks.json");
}

DiskMemory DiskMemory::ofThisUser() {
    DiskMemory memory;
    memory.load(); // what cannot be read is learnt again
    return memory;
}

QString DiskMemory::load() {
    // Cleared first, so a failed read leaves an empty memory rather than a stale one.
    known_.clear();
    QFile file(path_);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("Cannot read %1: %2").arg(path_, file.errorString());
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return QStringLiteral("Cannot read %1: %2").arg(path_, error.errorString());
    for (const QJsonValue entry : doc.object().value(QStringLiteral("destinations")).toArray()) {
        const QJsonObject o = entry.toObject();
        Known k;
        k.mountPoint = o.value(QStringLiteral("mountPoint")).toString();
        for (const QJsonValue d : o.value(QStringLiteral("disks")).toArray()) {
            const QJsonObject disk = d.toObject();
            const QString id = disk.value(QStringLiteral("id")).toString();
            // Disks without an id are skipped, and so is any entry left without a folder, a mount
            // point or a disk.
            if (!id.isEmpty())
                k.disks.append({id, disk.value(QStringLiteral("name")).toString()});
        }
        const QString folder = o.value(QStringLiteral("folder")).toString();
        if (!folder.isEmpty() && !k.mountPoint.isEmpty() && !k.disks.isEmpty())
            known_[folder] = k;
    }
    return {};
}

std::optional<DiskMemory::Known> DiskMemory::find(const QString& folder) const {
    // Normalised, so "/a/b/" and "/a/b" find the same entry.
    const auto it = known_.find(destinationKey(folder));
    if (it == known_.end())
        return std::nullopt;
    return it->second;
}

void DiskMemory::remember(const QString& folder, const DiskPlace& place) {
    const QString key = destinationKey(folder);
    // known_ lets find see the disk at once; learnt_ holds only what this object added, for save.
    add(known_, key, place);
    add(learnt_, key, place);
}

QString DiskMemory::save() const {
    QString problem;
    // Only checks that the state folder can be had; its descriptor is closed at once.
    const int folder = openStateFolder(&problem);
    if (folder < 0)
        return problem;
    platform::files::close(folder);
    DiskMemory now(path_);
    // The file is read again so that entries another run wrote since load are kept. add then
    // merges learnt_ without duplicating ids.
    now.load(); // what cannot be read is replaced
    for (const auto& [key, known] : learnt_) {
        for (const Disk& d : known.disks)
            add(now.known_, key, DiskPlace{d, known.mountPoint});
    }
    QJsonArray all;
    for (const auto& [key, known] : now.known_)
        all.append(toJson(key, known));
    // QSaveFile writes a temporary file and replaces the target only on commit, so a failed write
    // leaves the old file whole.
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("Cannot write %1: %2").arg(path_, file.errorString());
    file.write(QJsonDocument(QJsonObject{{QStringLiteral("destinations"), all}}).toJson());
    if (!file.commit())
        return QStringLiteral("Cannot write %1: %2").arg(path_, file.errorString());
    return {};
}

std::optional<DiskRefusal> otherDiskAt(const QString& folder, const DiskMemory& memory) {
    const QString key = destinationKey(folder);
    const std::optional<DiskMemory::Known> known = memory.find(key);
    // An unknown folder is not looked up at all.
    const std::optional<DiskPlace> place = known ? diskPlaceOf(key) : std::nullopt;
    // Nothing is returned when the system cannot tell, or when the own mount point no longer has a
    // mount (the folder lies on the file system beneath).
    if (!place || !stillMounted(*known, *place))
        return std::nullopt;
    return otherDisk(key, *known, *place);
}

bool onOwnDisk(const QString& folder, const DiskMemory& memory) {
    const QString key = destinationKey(folder);
    const std::optional<DiskMemory::Known> known = memory.find(key);
    // A folder never seen counts as being on its own disk.
    if (!known)
        return true;
    const std::optional<DiskPlace> place = diskPlaceOf(key);
    // When the place cannot be told, the result is false.
    return place && stillMounted(*known, *place) && !otherDisk(key, *known, *place);
}

QString acceptDisk(const QString& folder, const DiskPlace& place) {
    // A fresh memory is read and saved here, so the acceptance is stored at once, whatever a
    // running guard holds.
    DiskMemory memory;
    memory.load();
    memory.remember(folder, place);
    return memory.save();
}

DiskGuard::DiskGuard(DiskMemory memory, QStringList tablePoints)
    : memory_(std::move(memory))
    , tablePoints_(std::move(tablePoints)) {}

QString DiskMove::text() const {
    return QStringLiteral("%1 is connected at %2, not at %3").arg(disk, nowAt, ownPoint);
}

// Say ownPoint is "/media/u/S", nowAt is "/media/u/S1" and path is "/media/u/S/pics/". Then key is
// "/media/u/S/pics", rest is "/pics", and the result is "/media/u/S1/pics/".
QString DiskMove::movedPath(const QString& path) const {
    const QString key = destinationKey(path);
    QString rest;
    if (isBelow(ownPoint, key))
        rest = ownPoint == QLatin1String("/") ? key : key.mid(ownPoint.size());
    else if (key != ownPoint)
        return {};
    return nowAt + rest + (path.endsWith(QLatin1Char('/')) ? QStringLiteral("/") : QString());
}

QString DiskGuard::problem(const QString& folder, int fd) {
    const QString key = destinationKey(folder);
    {
        const std::lock_guard lock(mutex_);
        // Each folder is checked once per run; later callers get the cached answer.
        if (const auto it = answers_.find(key); it != answers_.end())
            return it->second;
    }
    bool detached = false;
    const std::optional<DiskPlace> place =
        fd >= 0 ? diskPlaceOfOpen(fd, &detached) : diskPlaceOf(key);
    std::optional<DiskMemory::Known> gone;
    {
        const std::lock_guard lock(mutex_);
        if (const auto it = answers_.find(key); it != answers_.end())
            return it->second; // another writer of the same folder looked meanwhile
        // A handle whose mount has left the table needs no comparison: its disk was removed.
        const QString answer = detached ? removedDuringCopy(key) : check(key, place, &gone);
        if (!gone)
            return answers_[key] = answer;
    }
    // Looked for among the other mounts once per place a disk was missed at, and without the
    // lock: reading their disks takes a while.
    bool looked = false;
    std::optional<DiskMove> move;
    {
        const std::lock_guard lock(mutex_);
        if (const auto it = elsewhere_.find(gone->mountPoint); it != elsewhere_.end()) {
            looked = true;
            move = it->second;
        }
    }
    if (!looked)
        move = mountedElsewhere(*gone);
    const std::lock_guard lock(mutex_);
    // try_emplace keeps the first result when two threads searched the same mount point.
    elsewhere_.try_emplace(gone->mountPoint, move);
    if (const auto it = answers_.find(key); it != answers_.end())
        return it->second;
    // The move is dropped when the folder is neither at nor below the own mount point, because
    // movedPath could not place it.
    if (move && key != move->ownPoint && !isBelow(move->ownPoint, key))
        move.reset();
    if (move)
        move->folder = key;
    // One entry is kept per pair of old and new mount points, however many folders share it.
    if (move && std::none_of(moves_.begin(), moves_.end(), [&move](const DiskMove& m) {
            return m.ownPoint == move->ownPoint && m.nowAt == move->nowAt;
        }))
        moves_.append(*move);
    // "not connected" is the answer when the disk is mounted nowhere else.
    return answers_[key] = move ? move->text() : notConnected(key);
}

QString DiskGuard::check(const QString& key, const std::optional<DiskPlace>& place,
                         std::optional<DiskMemory::Known>* gone) {
    if (!place)
        return {}; // the system cannot tell: nothing to compare with
    if (const auto known = memory_.find(key)) {
        if (!stillMounted(*known, *place)) {
            *gone = known;
            return notConnected(key);
        }
        const std::optional<DiskRefusal> other = otherDisk(key, *known, *place);
        if (!other)
            return {};
        refusals_.append(*other);
        // Told beside the destination (or a target in it): the folder is not named again.
        return QStringLiteral("another disk is connected in its place: %1 instead of %2")
            .arg(place->disk.name, other->own.join(QLatin1String(" or ")));
    }
    // Never seen: a folder the file system table mounts a disk at (or above) must have it.
    for (const QString& point : tablePoints_) {
        // Say "/mnt/bk" is in the table, key is "/mnt/bk/pics" and place's mount point is "/".
        // "/mnt/bk" lies below "/", so the folder is refused: the table's disk is not there.
        if (point != QLatin1String("/") && (point == key || isBelow(point, key)) &&
            isBelow(place->mountPoint, point))
            return notConnected(key);
    }
    // Learnt only through madeCopy, so a folder where nothing was copied learns no disk.
    newFolders_[key] = *place;
    return {};
}

void DiskGuard::madeCopy(const QString& folder) {
    const std::lock_guard lock(mutex_);
    if (newFolders_.empty())
        return;
    const auto it = newFolders_.find(destinationKey(folder));
    if (it == newFolders_.end())
        return;
    memory_.remember(it->first, it->second);
    newFolders_.erase(it);
    // Lets keep skip writing the file when nothing was learnt.
    learnt_ = true;
}

QList<DiskRefusal> DiskGuard::refusals() const {
    const std::lock_guard lock(mutex_);
    return refusals_;
}

QList<DiskMove> DiskGuard::moves() const {
    const std::lock_guard lock(mutex_);
    return moves_;
}

QString DiskGuard::keep() const {
    const std::lock_guard lock(mutex_);
    return learnt_ ? memory_.save() : QString();
}

} // namespace core
