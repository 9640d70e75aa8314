#pragma once

#include "core/atomic_copy.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace core {

// Copies into one folder whose data is written but not yet flushed: they are flushed together,
// so that many small files cost one trip to the disk rather than one each. Only then do they
// take their targets' names, the folder is flushed, and each copy's outcome is told, in the
// order they came. A copy whose data could not be flushed keeps its old target. A large copy is
// flushed and put in its target's place when it comes; its outcome, too, waits for the folder's
// flush, which then serves several of them.
//
// A folder of many files is flushed by a thread of its own, batch after batch, while the next
// batch is written: the flush of one batch (where the file system flushes as a whole, one
// syncfs) also makes the renames of the batch before it last, so a batch costs one journal
// commit rather than two, and the waits for the disk hide behind the writing. Outcomes are
// told on the thread that adds, still only once their copies are on the disk.
//
// Where room is short (a copy found none), a batch holds back no more data than half the room
// left when the batch before it was handed on; a copy larger than that goes as a large one.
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
    // Everything held is flushed, put in place, its folder flushed, and told.
    void flush();
    // After a copy found no room: what the batch holds back takes its place now, and from then
    // on a batch holds back no more than half the room left, so that a refresh needs no more
    // room than its largest file. Replaced targets freed in the background are waited for.
    void makeRoom();

private:
    // A descriptor held by a copy not yet flushed, counted for the whole process.
    class Held {
    public:
        Held() = default;
        Held(Held&& other) noexcept;
        Held& operator=(Held&& other) noexcept;
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;
        ~Held() { release(); }
        void take();
        void release();

    private:
        bool on_ = false;
    };
    struct Item {
        QByteArray name;
        std::unique_ptr<PendingCopy> copy; // none once settled
        CopyOutcome outcome;
        Held held;
    };
    using Items = std::vector<Item>;

    // Puts the copy in its target's place if its data flush (`error`) went well; its outcome.
    void settle(Item& item, int error);
    std::vector<int> syncEach(const Items& items);
    int syncTogether(const Items& items);
    // Flushes the data of `items`, makes the renames of the batch before last where that
    // flush serves, and puts `items` in place; they wait in placed_ for the next flush.
    void flushBatch(Items items);
    // The renames in placed_ are on the disk (or failed with `folderError`): they are ready.
    void placedLast(int folderError);
    // Hands a full batch to the flushing thread (started on the first).
    void handOff();
    void flushing();
    void waitIdle(std::unique_lock<std::mutex>& lock);
    void tellReady();
    void stopFlushing();
    bool roomForMore() const;

    int folder_;
    QByteArray prefix_;
    const CopyControl& control_;
    Done done_;
    qint64 maxHeld_;           // descriptors all batches may hold before this one is full
    Items items_;              // taken and not yet handed on (the adding thread's)
    qint64 bytes_ = 0;         // of the copies in items_ not yet flushed
    qint64 largeBytes_ = 0;    // of the large copies in place, their folder not yet flushed
    int wholeFileSystem_ = -1; // unknown yet; then whether one syncfs serves the batch
    bool roomShort_ = false;   // short of room: batches are smaller
    qint64 roomBudget_ = 0;    // then: the most data a batch holds back

    // Between the adding thread and the flushing one; placed_ and wholeFileSystem_ belong to
    // whichever runs flushBatch(), never both at once (busy_).
    std::mutex mutex_;
    std::condition_variable changed_;
    Items handed_; // the batch to flush next
    bool busy_ = false;
    bool stop_ = false;
    Items placed_; // in their targets' places, not yet known to be on the disk
    Items ready_;  // on the disk (or failed), to be told
    std::thread flusher_;
};

} // namespace core
