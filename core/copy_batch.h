#pragma once

#include "core/atomic_copy.h"

#include <functional>
#include <memory>
#include <vector>

namespace core {

// Copies into one folder whose data is written but not yet flushed: they are flushed together,
// so that many small files cost one trip to the disk rather than one each. Only then do they
// take their targets' names, the folder is flushed, and each copy's outcome is told, in the
// order they came. A copy whose data could not be flushed keeps its old target.
class CopyBatch {
public:
    // Hears the outcome of each copy, by the name it came with.
    using Done = std::function<void(const QByteArray& name, const CopyOutcome& outcome)>;

    // `folder` and `prefix` name the target folder as the targets' FileRefs do.
    CopyBatch(int folder, QByteArray prefix, const CopyControl& control, Done done);
    ~CopyBatch(); // copies still pending are dropped; their old targets stay
    CopyBatch(const CopyBatch&) = delete;
    CopyBatch& operator=(const CopyBatch&) = delete;

    // Takes a prepared copy; flushes when the batch is full.
    void add(QByteArray name, std::unique_ptr<PendingCopy> copy);
    void flush();

private:
    struct Item {
        QByteArray name;
        std::unique_ptr<PendingCopy> copy;
        CopyOutcome outcome;
    };
    std::vector<int> syncEach(); // errno per item
    int syncTogether();

    int folder_;
    QByteArray prefix_;
    const CopyControl& control_;
    Done done_;
    std::vector<Item> items_;
    qint64 bytes_ = 0;
    int wholeFileSystem_ = -1; // unknown yet; then whether one syncfs serves the batch
};

} // namespace core
