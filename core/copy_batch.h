#pragma once

#include "core/atomic_copy.h"

#include <functional>
#include <memory>
#include <vector>

namespace core {

// Copies into one folder whose data is written but not yet flushed: they are flushed together,
// so that many small files cost one trip to the disk rather than one each. Only then do they
// take their targets' names, the folder is flushed, and each copy's outcome is told, in the
// order they came. A copy whose data could not be flushed keeps its old target. A large copy is
// flushed and put in its target's place when it comes; its outcome, too, waits for the folder's
// flush, which then serves several of them. Where room is short, every copy goes as a large one.
class CopyBatch {
public:
    // Hears the outcome of each copy, by the name it came with.
    using Done = std::function<void(const QByteArray& name, const CopyOutcome& outcome)>;

    // `folder` and `prefix` name the target folder as the targets' FileRefs do.
    CopyBatch(int folder, QByteArray prefix, const CopyControl& control, Done done);
    // Copies not yet told are told as cancelled; those not yet in place keep their old targets.
    ~CopyBatch();
    CopyBatch(const CopyBatch&) = delete;
    CopyBatch& operator=(const CopyBatch&) = delete;

    // Takes a prepared copy; flushes when the batch is full (in files, in bytes not yet flushed,
    // or in large files in place).
    void add(QByteArray name, std::unique_ptr<PendingCopy> copy);
    void flush();
    // After a copy found no room: what the batch holds back takes its place now, and from then
    // on each copy replaces its target as soon as its own data is on the disk, so that a
    // refresh needs no more room than its largest file. Replaced targets freed in the
    // background are waited for.
    void makeRoom();

private:
    struct Item {
        QByteArray name;
        std::unique_ptr<PendingCopy> copy; // none once settled
        CopyOutcome outcome;
    };
    // Puts the copy in its target's place if its data flush (`error`) went well; its outcome.
    void settle(Item& item, int error);
    std::vector<int> syncEach(); // errno per item; 0 for those settled before
    int syncTogether();

    int folder_;
    QByteArray prefix_;
    const CopyControl& control_;
    Done done_;
    std::vector<Item> items_;
    qint64 bytes_ = 0;         // of the copies not yet flushed
    qint64 largeBytes_ = 0;    // of the large copies in place, their folder not yet flushed
    int wholeFileSystem_ = -1; // unknown yet; then whether one syncfs serves the batch
    bool oneAtATime_ = false;  // short of room: every copy is put in place when it comes
};

} // namespace core
