#pragma once

#include "core/pane.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace core {

// One pairing of a source entry with a destination entry, by position in their panes.
struct Pairing {
    std::uint32_t source;
    std::uint32_t destination;
};

// Pairs every source with every destination, sources in the outer loop, so all pairings of the
// first source come first. Empty when either pane is.
std::vector<Pairing> CorrelateListviews(const Pane& sources, const Pane& destinations);

// The copy plan (the Summary): every source file, then every source folder, paired with every
// destination. It keeps snapshots of the three lists and the pairings as index pairs; each
// entry's text is made when asked for, so a plan of a million entries costs a few megabytes.
class CopyPlan {
public:
    qsizetype size() const { return qsizetype(rows_.size()); }
    bool isEmpty() const { return rows_.empty(); }

    // The source as its list holds it.
    QString source(qsizetype row) const;
    // The destination followed by the source's last path part. A destination typed without a
    // trailing separator gets one, so the copy lands inside it rather than beside it.
    QString target(qsizetype row) const;
    // "<source> will be copied to <target>".
    QString text(qsizetype row) const;
    // "Is File" when the source entry is tagged "Is File", otherwise "Is Folder".
    QString kindTag(qsizetype row) const;

    // The text mirror: every entry's text followed by CR LF, in plan order.
    QString toText() const;

    void removeAt(qsizetype row);

private:
    friend void CorrelateListviewsWrapper(const Pane&, const Pane&, const Pane&, CopyPlan&);

    const PaneEntry& sourceEntry(qsizetype row) const;

    QList<PaneEntry> files_;
    QList<PaneEntry> folders_;
    QList<PaneEntry> destinations_;
    // Pairing::source counts through the files first, then the folders.
    std::vector<Pairing> rows_;
};

// Rebuilds the plan from scratch for the current lists.
void CorrelateListviewsWrapper(const Pane& files, const Pane& folders, const Pane& destinations,
                               CopyPlan& summary);

} // namespace core
