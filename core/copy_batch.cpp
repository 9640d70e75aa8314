#include "core/copy_batch.h"

#include "core/copy_routes.h"
#include "core/deferred_unlink.h"
#include "platform/file_calls.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <utility>

namespace core {

namespace {

namespace files = platform::files;

// A batch holds one descriptor per file not yet flushed, and a folder being copied holds up to
// two batches (one written, one flushed), on each of up to 16 writers. The more files a batch
// holds, the fewer journal commits a folder of small files waits for: a batch is full at
// kMostFiles, or once the batches of all folder copies hold half the descriptors the process may
// open (and it holds kFewestFiles), which leaves room for the others' smallest batches and a
// thousand more descriptors.
constexpr size_t kFewestFiles = 64;
constexpr size_t kMostFiles = 4096;
constexpr qint64 kOtherDescriptors = 1024;
std::atomic<qint64> heldFiles{0}; // by every batch of the process
constexpr qint64 kMaxBytes = qint64(256) << 20;
// A file this large is flushed at once: holding it back for a batch gains nothing, and large
// unflushed files slow the kernel's writes down.
constexpr qint64 kOwnFlush = qint64(32) << 20;
// Large files put in place whose folder has not been flushed yet: at most this much of them.
constexpr qint64 kMaxLargeBytes = qint64(1) << 30;

// Whether one flush of the whole disk writes the whole batch (see DiskFacts::syncDiskServes).
bool syncfsServes(int fd) {
    files::DiskFacts disk;
    return files::diskFactsOf(fd, &disk) == 0 && disk.syncDiskServes;
}

// The room left in a folder's file system, in bytes, as any user has it (root may have a little
// more); 0 when it cannot be told.
qint64 roomLeft(int folder, const QByteArray& prefix) {
    const int fd = files::openAt(folder, prefix.isEmpty() ? "." : prefix.constData(),
                                 files::kPathOnly | files::kFolder);
    if (fd < 0)
        return 0;
    files::DiskFacts disk;
    const bool known = files::diskFactsOf(fd, &disk) == 0;
    files::close(fd);
    return known ? disk.available : 0;
}

// How many descriptors the batches of the process may hold together.
qint64 descriptorsForBatches() {
    const qint64 limit = files::openFileLimit();
    return limit > kOtherDescriptors ? (limit - kOtherDescriptors) / 2 : 0;
}

} // namespace

CopyBatch::CopyBatch(int folder, QByteArray prefix, const CopyControl& control, Done done)
    : folder_(folder)
    , prefix_(std::move(prefix))
    , control_(control)
    , done_(std::move(done))
    , maxHeld_(descriptorsForBatches()) {}

CopyBatch::Held::Held(Held&& other) noexcept
    : on_(std::exchange(other.on_, false)) {}

CopyBatch::Held& CopyBatch::Held::operator=(Held&& other) noexcept {
    if (this != &other) {
        release();
        on_ = std::exchange(other.on_, false);
    }
    return *this;
}

void CopyBatch::Held::take() {
    heldFiles.fetch_add(1, std::memory_order_relaxed);
    on_ = true;
}

void CopyBatch::Held::release() {
    if (on_)
        heldFiles.fetch_sub(1, std::memory_order_relaxed);
    on_ = false;
}

CopyBatch::~CopyBatch() {
    stopFlushing();
    tellReady();
    for (Items* items : {&placed_, &items_})
        for (Item& item : *items)
            done_(item.name, CopyOutcome{false, reason::kCancelled, false, {}});
}

void CopyBatch::add(QByteArray name, std::unique_ptr<PendingCopy> copy) {
    if (copy->size >= kOwnFlush || (roomShort_ && copy->size >= roomBudget_)) {
        // Its data is flushed and it takes its target's place at once. The folder's flush that
        // makes the rename last, and with it the outcome, waits for the batch: one serves
        // several large files.
        largeBytes_ += copy->size;
        Item item{std::move(name), std::move(copy), {}, {}};
        settle(item, cancelled(control_.cancel) ? ECANCELED : syncData(*item.copy));
        items_.push_back(std::move(item));
    } else {
        bytes_ += copy->size;
        items_.push_back({std::move(name), std::move(copy), {}, {}});
        items_.back().held.take();
    }
    if (!roomForMore())
        handOff();
}

bool CopyBatch::roomForMore() const {
    // Short of room, a batch of large copies only (each in place already) still shares one
    // flush of their folder.
    const bool underBytes = bytes_ == 0 || bytes_ < (roomShort_ ? roomBudget_ : kMaxBytes);
    const bool underFiles =
        items_.size() < kFewestFiles ||
        (items_.size() < kMostFiles && heldFiles.load(std::memory_order_relaxed) < maxHeld_);
    return underFiles && underBytes && largeBytes_ < kMaxLargeBytes;
}

void CopyBatch::makeRoom() {
    flush();
    roomShort_ = true;
    flushDeferredUnlinks();
    roomBudget_ = roomLeft(folder_, prefix_) / 2;
}

void CopyBatch::settle(Item& item, int error) {
    if (error == ECANCELED)
        item.outcome = CopyOutcome{false, reason::kCancelled, false, {}};
    else if (error != 0)
        item.outcome = CopyOutcome{false, flushFailure(error), false, {}};
    else
        item.outcome = commitCopy(*item.copy, control_);
    item.copy.reset();
    item.held.release();
}

std::vector<int> CopyBatch::syncEach(const Items& items) {
    std::vector<int> errors;
    errors.reserve(items.size());
    for (const Item& item : items)
        errors.push_back(item.copy ? syncData(*item.copy) : 0);
    return errors;
}

// 0 once one syncfs has put everything written so far on the disk; -1 where each file is
// flushed on its own (one file, a file system whose syncfs does not serve, nothing to flush);
// otherwise the errno of the failed syncfs.
int CopyBatch::syncTogether(const Items& items) {
    const auto pending = std::find_if(items.begin(), items.end(),
                                      [](const Item& item) { return item.copy != nullptr; });
    if (pending == items.end())
        return -1;
    const int fd = pending->copy->out->lockFd();
    if (wholeFileSystem_ < 0)
        wholeFileSystem_ = syncfsServes(fd) ? 1 : 0;
    if (wholeFileSystem_ == 0 || std::next(pending) == items.end())
        return -1;
    return files::syncDisk(fd) == 0 ? 0 : errno;
}

void CopyBatch::flushBatch(Items items) {
    // One flush for all when the file system allows it; when that fails, each file's own flush
    // tells which of them it was.
    std::vector<int> errors;
    bool together = false;
    if (cancelled(control_.cancel)) {
        errors.assign(items.size(), ECANCELED);
    } else if (syncTogether(items) == 0) {
        errors.assign(items.size(), 0);
        together = true;
    } else {
        errors = syncEach(items);
    }
    // The syncfs that wrote this batch's data wrote the renames of the batch before too;
    // without one, their folder is flushed now.
    const bool renamed = std::any_of(placed_.begin(), placed_.end(),
                                     [](const Item& item) { return item.outcome.copied; });
    placedLast(together || !renamed ? 0 : syncFolder(folder_, prefix_));
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].copy) // a large file's was settled when it came
            settle(items[i], errors[i]);
    }
    placed_ = std::move(items);
}

void CopyBatch::placedLast(int folderError) {
    for (Item& item : placed_) {
        if (folderError != 0 && item.outcome.copied)
            item.outcome = CopyOutcome{false, flushFailure(folderError), false, {}};
    }
    const std::lock_guard lock(mutex_);
    std::move(placed_.begin(), placed_.end(), std::back_inserter(ready_));
    placed_.clear();
}

void CopyBatch::flush() {
    {
        std::unique_lock lock(mutex_);
        waitIdle(lock);
    }
    // The flushing thread waits for the next batch: what it held is this thread's now.
    if (!items_.empty())
        flushBatch(std::move(items_));
    items_.clear();
    bytes_ = largeBytes_ = 0;
    // The renames last only once the folder is flushed too.
    const bool renamed = std::any_of(placed_.begin(), placed_.end(),
                                     [](const Item& item) { return item.outcome.copied; });
    placedLast(renamed ? syncFolder(folder_, prefix_) : 0);
    tellReady();
}

void CopyBatch::handOff() {
    {
        std::unique_lock lock(mutex_);
        waitIdle(lock);
        // Where room is short, the batch before was put in place before this one is flushed,
        // and the next holds back no more than half the room now left.
        if (roomShort_)
            roomBudget_ = roomLeft(folder_, prefix_) / 2;
        handed_ = std::move(items_);
        changed_.notify_all();
    }
    items_.clear();
    bytes_ = largeBytes_ = 0;
    if (!flusher_.joinable())
        flusher_ = std::thread([this] { flushing(); });
    tellReady();
}

void CopyBatch::flushing() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stop_ || !handed_.empty(); });
        if (handed_.empty())
            return;
        Items batch = std::move(handed_);
        handed_.clear();
        busy_ = true;
        lock.unlock();
        flushBatch(std::move(batch));
        lock.lock();
        busy_ = false;
        changed_.notify_all();
    }
}

void CopyBatch::waitIdle(std::unique_lock<std::mutex>& lock) {
    changed_.wait(lock, [this] { return handed_.empty() && !busy_; });
}

void CopyBatch::tellReady() {
    Items ready;
    {
        const std::lock_guard lock(mutex_);
        ready.swap(ready_);
    }
    for (const Item& item : ready)
        done_(item.name, item.outcome);
}

void CopyBatch::stopFlushing() {
    if (!flusher_.joinable())
        return;
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
        changed_.notify_all();
    }
    flusher_.join();
}

} // namespace core
