#pragma once

#include "core/file_system.h"

#include <QByteArray>

#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace core {

// A source folder's listing as a folder copy takes it (filesAndLinks), or why it could not be read.
struct Listing {
    std::optional<FolderListing> entries;
    int error = 0;
};

// The listings of the source folders the writers of a run are in, shared: writers that copy one
// folder into several destinations at about the same time read and sort it once and hold one
// copy of its names, not one each. A listing is kept while a writer holds it, and read anew by a
// writer that comes to the folder after all others have left it. Safe to share between threads.
class SharedListings {
public:
    std::shared_ptr<const Listing> list(const QByteArray& folder);
    // The listing a writer holds now, without reading the folder; none when no writer does.
    std::shared_ptr<const Listing> known(const QByteArray& folder);

private:
    using Pending = std::shared_future<std::shared_ptr<const Listing>>;
    std::mutex mutex_;
    std::map<QByteArray, std::weak_ptr<const Listing>> held_;
    std::map<QByteArray, Pending> reading_;
};

} // namespace core
