#pragma once

#include "core/pane.h"

#include <QString>

#include <vector>

namespace core {

// Plans reach 10^10 entries and more (100,000 sources x 100,000 destinations); their counts and
// row numbers need 64 bits.
static_assert(sizeof(qsizetype) == 8, "the copy plan needs 64-bit sizes");

// One pairing of a source entry with a destination entry, by position in their panes.
struct Pairing {
    qsizetype source;
    qsizetype destination;
};

// Every source paired with every destination, sources in the outer loop, so all pairings of the
// first source come first. The pairings follow from their numbers, so they are described rather
// than listed: the description costs the same for ten pairings as for ten billion.
struct Pairings {
    qsizetype sources = 0;
    qsizetype destinations = 0;

    qsizetype size() const { return sources * destinations; }
    bool isEmpty() const { return size() == 0; }
    // The pairing numbered `i`, 0 <= i < size().
    Pairing at(qsizetype i) const { return {i / destinations, i % destinations}; }
};

// The pairings of `sources` with `destinations`; empty when either pane is.
Pairings allPairings(const Pane& sources, const Pane& destinations);

// The copy plan (the Summary): every source file, then every source folder, paired with every
// destination. It keeps snapshots of the three lists (shared, not copied) and works out each
// entry from its row number, texts included, so its memory does not grow with its length; only
// the entries removed one by one since the last rebuild are listed.
class CopyPlan {
public:
    // toText() stops short of this many characters (256 MiB of text) and says what it left out.
    static constexpr qsizetype kMaxTextChars = qsizetype(128) << 20;

    qsizetype size() const {
        return filePairs_.size() + folderPairs_.size() - qsizetype(removed_.size());
    }
    bool isEmpty() const { return size() == 0; }

    // The source as its list holds it.
    QString source(qsizetype row) const;
    // The destination followed by the source's last path part. A destination typed without a
    // trailing separator gets one, so the copy lands inside it rather than beside it.
    QString target(qsizetype row) const;
    // "<source> will be copied to <target>", or for a file entry whose target an earlier file
    // entry of the same name holds, "<source> will not be copied to <target>: <earlier source>
    // is copied to the same name".
    QString text(qsizetype row) const;
    // The earlier file entry that holds this row's target; empty when none does.
    QString claimant(qsizetype row) const;
    // The destination entry this row copies into, counted from 0, and how many there are.
    qsizetype destinationOf(qsizetype row) const { return pairingAt(row).destination; }
    qsizetype destinationCount() const { return destinations_.size(); }
    // Destination entry `d` as its list holds it.
    QString destination(qsizetype d) const { return destinations_[d].text; }
    // How many source entries (files and folders) the plan was built from.
    qsizetype sourceCount() const { return files_.size() + folders_.size(); }
    // The row pairing source entry `source` (the files first, then the folders) with destination
    // entry `destination`; -1 when that row was removed. Rows of one destination, in plan order,
    // are those of source 0, 1, 2 ...
    qsizetype rowOf(qsizetype source, qsizetype destination) const;
    // "Is File" when the source entry is tagged "Is File", otherwise "Is Folder".
    QString kindTag(qsizetype row) const;

    // How many characters the whole text mirror has, worked out from the lists.
    qsizetype textSize() const;
    // The text mirror: every entry's text followed by CR LF, in plan order. A mirror longer than
    // `maxChars` is cut after the last whole entry that fits, and a last line tells how many
    // entries are left out, rather than asking for memory the machine does not have.
    QString toText(qsizetype maxChars = kMaxTextChars) const;

    // Takes one entry out until the next rebuild; rows after it move up by one.
    void removeAt(qsizetype row);

private:
    friend void buildCopyPlan(const Pane&, const Pane&, const Pane&, CopyPlan&);

    // The entry's number in the full product, counting the removed entries too.
    qsizetype productRow(qsizetype row) const;
    Pairing pairingAt(qsizetype row) const;
    // Pairing::source counts through the files first, then the folders.
    Pairing pairingOfProduct(qsizetype product) const;
    const PaneEntry& sourceOf(Pairing p) const;
    QString claimantOf(qsizetype source) const;
    // The characters a held target adds to each line of that source.
    qsizetype claimShare(qsizetype source) const;

    QList<PaneEntry> files_;
    QList<PaneEntry> folders_;
    QList<PaneEntry> destinations_;
    Pairings filePairs_;
    // Pairing::source counts from the first folder.
    Pairings folderPairs_;
    // For each file entry, the earlier file entry that holds its target, or -1.
    std::vector<qsizetype> claimedBy_;
    // Product rows taken out by removeAt, ascending.
    std::vector<qsizetype> removed_;
};

// Rebuilds the plan from scratch for the current lists.
void buildCopyPlan(const Pane& files, const Pane& folders, const Pane& destinations,
                   CopyPlan& summary);

} // namespace core
