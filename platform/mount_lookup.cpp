#include "platform/mounts.h"

// Looking up mounts in a table, alike on every system.
namespace platform {

std::optional<Mount> mountHolding(const QList<Mount>& mounts, const QString& path) {
    std::optional<Mount> best;
    for (const Mount& m : mounts) {
        if (mountHolds(m.point, path) && (!best || m.point.size() >= best->point.size()))
            best = m;
    }
    return best;
}

std::optional<Mount> mountWithId(const QList<Mount>& mounts, int id) {
    for (const Mount& m : mounts) {
        if (m.id == id)
            return m;
    }
    return std::nullopt;
}

} // namespace platform
