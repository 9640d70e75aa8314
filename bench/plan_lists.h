// Lists for the plan benchmarks, and the plan as it was built before it worked rows out from
// their numbers: one (source, destination) index pair per entry, kept as the baseline.
#pragma once

#include "core/copy_plan.h"

#include <cstdint>
#include <vector>

namespace bench {

// `side` source files and `side` destinations, with paths of everyday length.
inline core::Pane sourceFiles(qsizetype side) {
    core::Pane pane;
    pane.entries.reserve(side);
    for (qsizetype i = 0; i < side; ++i)
        pane.append(QStringLiteral("/home/user/documents/source-file-%1.txt").arg(i),
                    core::kIsFile);
    return pane;
}

inline core::Pane destinations(qsizetype side) {
    core::Pane pane;
    pane.entries.reserve(side);
    for (qsizetype i = 0; i < side; ++i)
        pane.append(QStringLiteral("/mnt/backup/destination-%1/").arg(i));
    return pane;
}

// The earlier plan: snapshots of the lists and every pairing listed, 8 bytes per entry.
struct ListedPlan {
    struct Pairing {
        std::uint32_t source;
        std::uint32_t destination;
    };
    QList<core::PaneEntry> files, folders, destinations;
    std::vector<Pairing> rows;

    static std::vector<Pairing> correlate(const core::Pane& sources, const core::Pane& dests) {
        std::vector<Pairing> pairings;
        pairings.reserve(size_t(sources.size()) * size_t(dests.size()));
        for (qsizetype s = 0; s < sources.size(); ++s)
            for (qsizetype d = 0; d < dests.size(); ++d)
                pairings.push_back({std::uint32_t(s), std::uint32_t(d)});
        return pairings;
    }

    void build(const core::Pane& f, const core::Pane& fo, const core::Pane& d) {
        files = f.entries;
        folders = fo.entries;
        destinations = d.entries;
        rows = correlate(f, d);
        const auto offset = std::uint32_t(f.size());
        const std::vector<Pairing> folderRows = correlate(fo, d);
        rows.reserve(rows.size() + folderRows.size());
        for (const Pairing& p : folderRows)
            rows.push_back({p.source + offset, p.destination});
    }
};

} // namespace bench
