#pragma once

#include <QString>

#include <atomic>
#include <map>
#include <mutex>

namespace core {

// The destination folders of a run whose disk said it is full, and how many files each then
// did not try: after the first "no space", a full disk gets no more attempts, only a count.
// Safe to share between the writers of a run.
class FullFolders {
public:
    bool isFull(const QString& folder) const {
        if (!any_.load(std::memory_order_acquire))
            return false;
        const std::lock_guard lock(mutex_);
        return full_.count(folder) != 0;
    }
    void markFull(const QString& folder) {
        const std::lock_guard lock(mutex_);
        full_.try_emplace(folder, 0);
        any_.store(true, std::memory_order_release);
    }
    // A file not tried in a full folder.
    void skip(const QString& folder) {
        const std::lock_guard lock(mutex_);
        ++full_[folder];
    }
    // Each full folder with the files it did not try.
    std::map<QString, qint64> skipped() const {
        const std::lock_guard lock(mutex_);
        return full_;
    }

private:
    mutable std::mutex mutex_;
    std::map<QString, qint64> full_;
    std::atomic<bool> any_{false};
};

} // namespace core
