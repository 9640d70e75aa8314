#include "core/copy_batch.h"

#include "core/copy_routes.h"
#include "core/deferred_unlink.h"

#include <algorithm>
#include <cerrno>
#include <sys/vfs.h>
#include <unistd.h>

namespace core {

namespace {

// A batch holds one descriptor per file; the process raises its limit well above this.
constexpr size_t kMaxFiles = 512;
constexpr qint64 kMaxBytes = qint64(256) << 20;
// A file this large is flushed at once: holding it back for a batch gains nothing, and large
// unflushed files slow the kernel's writes down.
constexpr qint64 kOwnFlush = qint64(32) << 20;
// Large files put in place whose folder has not been flushed yet: at most this much of them.
constexpr qint64 kMaxLargeBytes = qint64(1) << 30;

// Network and user-space file systems flush each file on its own (their syncfs may not reach
// the server); everywhere else one syncfs writes the whole batch, and the kernel keeps any
// write error of a file for that file's own fdatasync to tell.
bool syncfsServes(int fd) {
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x6969UL:     // NFS
    case 0x517BUL:     // SMB
    case 0xFF534D42UL: // CIFS
    case 0xFE534D42UL: // SMB2
    case 0x65735546UL: // FUSE
        return false;
    default:
        return true;
    }
}

} // namespace

CopyBatch::CopyBatch(int folder, QByteArray prefix, const CopyControl& control, Done done)
    : folder_(folder)
    , prefix_(std::move(prefix))
    , control_(control)
    , done_(std::move(done)) {}

CopyBatch::~CopyBatch() {
    for (Item& item : items_)
        done_(item.name, CopyOutcome{false, reason::kCancelled, false, {}});
}

void CopyBatch::add(QByteArray name, std::unique_ptr<PendingCopy> copy) {
    if (oneAtATime_ || copy->size >= kOwnFlush) {
        // Its data is flushed and it takes its target's place at once. The folder's flush that
        // makes the rename last, and with it the outcome, waits for the batch: one serves
        // several large files.
        largeBytes_ += copy->size;
        Item item{std::move(name), std::move(copy), {}};
        settle(item, cancelled(control_.cancel) ? ECANCELED : syncData(*item.copy));
        items_.push_back(std::move(item));
    } else {
        bytes_ += copy->size;
        items_.push_back({std::move(name), std::move(copy), {}});
    }
    if (items_.size() >= kMaxFiles || bytes_ >= kMaxBytes || largeBytes_ >= kMaxLargeBytes)
        flush();
}

void CopyBatch::makeRoom() {
    flush();
    oneAtATime_ = true;
    flushDeferredUnlinks();
}

void CopyBatch::settle(Item& item, int error) {
    if (error == ECANCELED)
        item.outcome = CopyOutcome{false, reason::kCancelled, false, {}};
    else if (error != 0)
        item.outcome = CopyOutcome{false, flushFailure(error), false, {}};
    else
        item.outcome = commitCopy(*item.copy, control_);
    item.copy.reset();
}

std::vector<int> CopyBatch::syncEach() {
    std::vector<int> errors;
    errors.reserve(items_.size());
    for (const Item& item : items_)
        errors.push_back(item.copy ? syncData(*item.copy) : 0);
    return errors;
}

int CopyBatch::syncTogether() {
    const auto pending = std::find_if(items_.begin(), items_.end(),
                                      [](const Item& item) { return item.copy != nullptr; });
    if (pending == items_.end())
        return 0;
    const int fd = pending->copy->out->lockFd();
    if (wholeFileSystem_ < 0)
        wholeFileSystem_ = syncfsServes(fd) ? 1 : 0;
    if (wholeFileSystem_ == 0 || std::next(pending) == items_.end())
        return -1;
    if (const int error = flushFailureSet())
        return error;
    return ::syncfs(fd) == 0 ? 0 : errno;
}

void CopyBatch::flush() {
    if (items_.empty())
        return;
    // One flush for all when the file system allows it; when that fails, each file's own flush
    // tells which of them it was.
    std::vector<int> errors;
    if (cancelled(control_.cancel))
        errors.assign(items_.size(), ECANCELED);
    else if (syncTogether() == 0)
        errors.assign(items_.size(), 0);
    else
        errors = syncEach();
    bool renamed = false;
    for (size_t i = 0; i < items_.size(); ++i) {
        Item& item = items_[i];
        if (item.copy) // a large file's was settled when it came
            settle(item, errors[i]);
        renamed = renamed || item.outcome.copied;
    }
    // The renames last only once the folder is flushed too.
    const int folderError = renamed ? syncFolder(folder_, prefix_) : 0;
    std::vector<Item> items = std::move(items_);
    items_.clear();
    bytes_ = largeBytes_ = 0;
    for (Item& item : items) {
        if (folderError != 0 && item.outcome.copied)
            item.outcome = CopyOutcome{false, flushFailure(folderError), false, {}};
        done_(item.name, item.outcome);
    }
}

} // namespace core
