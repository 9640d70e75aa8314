/*
 * Hands out one listing per source folder to every writer that asks while one is held. A live weak
 * reference is returned at once, and a read already under way is waited for. Otherwise the caller
 * reads the folder itself, outside the lock, and publishes the listing through a shared future.
 */
#include "core/shared_listings.h"

namespace core {

std::shared_ptr<const Listing> SharedListings::list(const QByteArray& folder) {
    std::unique_lock lock(mutex_);
    if (const auto held = held_.find(folder); held != held_.end()) {
        if (std::shared_ptr<const Listing> listing = held->second.lock())
            return listing;
        held_.erase(held);
    }
    if (const auto reading = reading_.find(folder); reading != reading_.end()) {
        // Another writer is reading it: its listing, once read.
        const Pending pending = reading->second;
        // The lock is let go before waiting, so the reading thread can take it again to publish.
        lock.unlock();
        return pending.get();
    }
    std::promise<std::shared_ptr<const Listing>> promise;
    reading_.emplace(folder, promise.get_future().share());
    lock.unlock();

    auto listing = std::make_shared<Listing>();
    listing->entries = filesAndLinks(folder, &listing->error);
    std::shared_ptr<const Listing> read = std::move(listing);
    lock.lock();
    reading_.erase(folder);
    held_[folder] = read;
    lock.unlock();
    promise.set_value(read);
    return read;
}

std::shared_ptr<const Listing> SharedListings::known(const QByteArray& folder) {
    const std::lock_guard lock(mutex_);
    const auto held = held_.find(folder);
    return held == held_.end() ? nullptr : held->second.lock();
}

} // namespace core
