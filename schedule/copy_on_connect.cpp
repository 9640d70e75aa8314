/*
 * Watches mount changes and, 300 ms after the last change in a burst, probes each destination
 * folder on its own detached thread, so a hung share blocks nothing. Answers come back through a
 * shared Inbox to this object's thread, where saw records each folder's state by destination key.
 * A folder that goes from disconnected to connected while the option is on is queued, and the
 * settle timer copies queued folders one at a time. The Inbox outlives the object, and the
 * destructor clears its owner so that late answers are dropped.
 */
#include "schedule/copy_on_connect.h"

#include "core/destination_disks.h"
#include "platform/mount_watch.h"
#include "store/keys.h"

#include <QFileInfo>
#include <QLocale>
#include <QTimer>

#include <mutex>
#include <thread>

namespace schedule {

namespace {

constexpr int kLookAfterMs = 300;
constexpr int kSettleMs = 5000;

// The folder is there, can be written to, and lies on one of its own disks (or has none known
// yet).
bool isConnected(const QString& folder) {
    // Checked through the destination's key form, the same form that indexes connected_.
    const QFileInfo info(core::destinationKey(folder));
    return info.isDir() && info.isWritable() &&
           core::onOwnDisk(folder, core::DiskMemory::ofThisUser());
}

} // namespace

// Where the looks' threads leave their answers: with this object, for as long as it lives.
struct CopyOnConnect::Inbox {
    std::mutex mutex;
    CopyOnConnect* owner = nullptr;
};

CopyOnConnect::CopyOnConnect(QWidget* parent, Wiring wiring)
    : StoredCheckBox(parent,
                     {QStringLiteral("Copy when a destination is connected"),
                      QStringLiteral("CheckCopyOnConnect"),
                      QStringLiteral("A destination folder whose disk is connected again gets "
                                     "its copies a few seconds later, once each time.")},
                     store::key::kCopyOnConnect, wiring.settings, wiring.reportError)
    , w_(std::move(wiring))
    , watch_(new platform::MountWatch(this))
    , lookSoon_(new QTimer(this))
    , settle_(new QTimer(this))
    , probe_(isConnected)
    , inbox_(std::make_shared<Inbox>()) {
    // Set before any look can start, since the threads read owner.
    inbox_->owner = this;
    lookSoon_->setSingleShot(true);
    lookSoon_->setInterval(kLookAfterMs);
    settle_->setSingleShot(true);
    settle_->setInterval(kSettleMs);
    connect(watch_, &platform::MountWatch::changed, lookSoon_, qOverload<>(&QTimer::start));
    connect(lookSoon_, &QTimer::timeout, this, &CopyOnConnect::look);
    connect(settle_, &QTimer::timeout, this, &CopyOnConnect::copyWaiting);
}

CopyOnConnect::~CopyOnConnect() {
    // A look still out answers no one.
    std::lock_guard lock(inbox_->mutex);
    inbox_->owner = nullptr;
}

void CopyOnConnect::setSettleMs(int ms) {
    settle_->setInterval(ms);
}

void CopyOnConnect::setProbe(std::function<bool(const QString& folder)> probe) {
    probe_ = std::move(probe);
}

std::optional<bool> CopyOnConnect::lastSeen(const QString& folder) const {
    const auto seen = connected_.find(core::destinationKey(folder));
    if (seen == connected_.end())
        return std::nullopt;
    return seen->second;
}

bool CopyOnConnect::isQuiet() const {
    return looking_.empty() && waiting_.isEmpty() && !lookSoon_->isActive() && !settle_->isActive();
}

void CopyOnConnect::look() {
    for (const QString& folder : w_.destinations())
        if (!folder.trimmed().isEmpty())
            lookAt(folder);
}

void CopyOnConnect::lookAt(const QString& folder) {
    const QString key = core::destinationKey(folder);
    // One thread per key at a time. A repeated request only marks the key, and saw starts one more
    // look once the first one answers, so bursts don't pile threads onto a hung folder.
    if (!looking_.insert(key).second) {
        lookAgain_.insert(key);
        return;
    }
    // The thread gets copies of the shared inbox and the probe, not this, so it can run past the
    // object's end.
    std::thread([inbox = inbox_, probe = probe_, folder] {
        const bool now = probe(folder);
        std::lock_guard lock(inbox->mutex);
        if (CopyOnConnect* owner = inbox->owner)
            QMetaObject::invokeMethod(
                owner, [owner, folder, now] { owner->saw(folder, now); }, Qt::QueuedConnection);
    }).detach();
}

void CopyOnConnect::saw(const QString& folder, bool now) {
    const QString key = core::destinationKey(folder);
    looking_.erase(key);
    // On the first answer try_emplace stores now, so was equals now and first is true.
    const auto [it, first] = connected_.try_emplace(key, now);
    const bool was = it->second;
    it->second = now;
    if (lookAgain_.erase(key) > 0)
        lookAt(folder);
    // The first look at a folder only learns where it stands.
    if (first)
        return;
    // A folder that went away leaves the queue, so a later return can queue it again.
    if (!now)
        waiting_.removeAll(folder);
    else if (!was && isOn() && !waiting_.contains(folder)) {
        waiting_.append(folder);
        settle_->start();
    }
}

void CopyOnConnect::copyWaiting() {
    // The loop only skips stale entries. At most one copy starts per timeout, and its done
    // callback restarts settle_ for the rest.
    while (!waiting_.isEmpty()) {
        const QString folder = waiting_.first();
        // As the latest look found it: the copy itself refuses a disk that went meanwhile.
        const auto seen = connected_.find(core::destinationKey(folder));
        if (!isOn() || seen == connected_.end() || !seen->second) {
            waiting_.removeFirst();
            continue;
        }
        const bool started =
            w_.copyInto(folder, [this, folder](const core::CopyTally& tally, bool stopped) {
                w_.notice(noticeText(folder, tally, stopped,
                                     w_.othersBehind ? w_.othersBehind(folder) : QStringList()));
                if (!waiting_.isEmpty())
                    settle_->start();
            });
        // When copyInto refuses, the folder stays first in line for the retry.
        if (started)
            waiting_.removeFirst();
        else
            settle_->start(); // another copy runs: try again when it may be over
        return;
    }
}

QString CopyOnConnect::noticeText(const QString& destination, const core::CopyTally& tally,
                                  bool stopped, const QStringList& othersBehind) {
    // One notice replaces the other: this one must not hide another destination's failure.
    if (!othersBehind.isEmpty())
        return noticeText(destination, tally, stopped) +
               QStringLiteral("\nStill not backed up:\n") + othersBehind.join(QLatin1Char('\n'));
    // The default QLocale groups digits, so 1204 may show as 1,204.
    const QLocale locale;
    const QString folder = core::destinationKey(destination);
    if (stopped)
        return QStringLiteral("The copy to %1 was stopped.").arg(folder);
    QString counts = QStringLiteral("%1 copied").arg(locale.toString(tally.copied));
    if (tally.unchanged > 0)
        counts += QStringLiteral(", %1 unchanged").arg(locale.toString(tally.unchanged));
    // Any failure replaces the removal hint, for example "Copied to X: 5 copied, 2 unchanged, 1
    // not copied; the history log lists them."
    if (tally.failed > 0)
        return QStringLiteral("Copied to %1: %2, %3 not copied; the history log lists them.")
            .arg(folder, counts, locale.toString(tally.failed));
    return QStringLiteral("Copied to %1: %2. The disk can be removed.").arg(folder, counts);
}

} // namespace schedule
