#pragma once

#include <QString>

#include <atomic>
#include <map>
#include <mutex>

namespace core {

// The destination folders of a run that no further file is tried in, and why: a disk that said
// it is full, or read-only, or went away. After the first such failure, said on its own line,
// the folder's further files are only counted, and one line says how many. Safe to share
// between the writers of a run.
class GivenUpFolders {
public:
    struct Skipped {
        QString why; // as the counted files' line and tally give it
        qint64 count = 0;
    };

    // Why `folder` gets no more attempts; empty while it does.
    QString reasonFor(const QString& folder) const {
        if (!any_.load(std::memory_order_acquire))
            return {};
        const std::lock_guard lock(mutex_);
        const auto it = folders_.find(folder);
        return it == folders_.end() ? QString() : it->second.why;
    }
    bool isGivenUp(const QString& folder) const { return !reasonFor(folder).isEmpty(); }
    // No more attempts in `folder`: its further files count under `why`. The first reason stays.
    void giveUp(const QString& folder, const QString& why) {
        const std::lock_guard lock(mutex_);
        folders_.try_emplace(folder, Skipped{why, 0});
        any_.store(true, std::memory_order_release);
    }
    // Files not tried in a folder given up.
    void skip(const QString& folder, qint64 files = 1) {
        const std::lock_guard lock(mutex_);
        folders_[folder].count += files;
    }
    // Each folder given up, with why and the files it did not try.
    std::map<QString, Skipped> skipped() const {
        const std::lock_guard lock(mutex_);
        return folders_;
    }

private:
    mutable std::mutex mutex_;
    std::map<QString, Skipped> folders_;
    std::atomic<bool> any_{false};
};

} // namespace core
