/*
 * Removes queued names on one worker thread, so callers need not wait while the kernel frees a
 * file's blocks. add duplicates the folder descriptor, queues the item and starts the thread on
 * first use. run pops each item under the mutex but removes the name and closes descriptors
 * without it. flush waits until the queue is empty and no item is in progress. The static
 * instance's destructor sets stopping_ and joins, and run drains the queue before it returns.
 */
#include "core/deferred_unlink.h"

#include "platform/file_calls.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace core {

namespace {

namespace files = platform::files;

class Unlinker {
public:
    ~Unlinker() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }

    void add(int folder, const QByteArray& name, int held) {
        // Duplicated so the caller may close its own descriptor right after queuing; kHere needs
        // none.
        const int own = folder == files::kHere ? files::kHere : files::duplicate(folder);
        if (own == -1) {
            files::unlinkAt(folder, name.constData()); // no spare descriptor: do it now
            if (held >= 0)
                files::close(held);
            return;
        }
        std::lock_guard lock(mutex_);
        queue_.push_back({own, name, held});
        if (!thread_.joinable())
            thread_ = std::thread([this] { run(); });
        wake_.notify_all();
    }

    void flush() {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
    }

private:
    struct Item {
        int folder;
        QByteArray name;
        int held;
    };

    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            // Stopping alone does not end the loop: items still queued are removed first.
            if (queue_.empty() && stopping_)
                return;
            const Item item = queue_.front();
            queue_.pop_front();
            // Keeps flush waiting while the popped item is being removed outside the lock.
            busy_ = true;
            // Unlocked so add and flush are not held up behind a slow removal.
            lock.unlock();
            files::unlinkAt(item.folder, item.name.constData());
            if (item.folder != files::kHere)
                files::close(item.folder);
            if (item.held >= 0)
                files::close(item.held);
            lock.lock();
            busy_ = false;
            if (queue_.empty())
                idle_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Item> queue_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

Unlinker& unlinker() {
    static Unlinker instance;
    return instance;
}

} // namespace

void unlinkLater(int folder, const QByteArray& name, int held) {
    unlinker().add(folder, name, held);
}

void flushDeferredUnlinks() {
    unlinker().flush();
}

} // namespace core
