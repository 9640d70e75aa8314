#include "core/copy_plan.h"

#include "core/paths.h"

#include <QHash>

#include <algorithm>

namespace core {

namespace {

const QString kWillBeCopiedTo = QStringLiteral(" will be copied to ");
const QString kWillNotBeCopiedTo = QStringLiteral(" will not be copied to ");
const QString kSameName = QStringLiteral(" is copied to the same name");
const QLatin1String kLineEnd("\r\n");

// Characters a source adds to each of its lines: itself, the wording, its last path part in the
// target, the line end.
qsizetype sourceShare(const QString& source, QChar sep) {
    const qsizetype lastPart = source.size() - (source.lastIndexOf(sep) + 1);
    return source.size() + kWillBeCopiedTo.size() + lastPart + kLineEnd.size();
}

// Characters a destination adds to each of its lines: itself and the separator joinPath puts
// after it when it has none.
qsizetype destinationShare(const QString& destination, QChar sep) {
    return destination.size() + (destination.isEmpty() || destination.endsWith(sep) ? 0 : 1);
}

// How many of the ascending product rows `removed` come at or before `row` once those removed
// are skipped, i.e. how far `row` has moved up.
qsizetype shiftOf(const std::vector<qsizetype>& removed, qsizetype row) {
    // removed[i] - i (the row it would have had) does not fall as i grows.
    qsizetype lo = 0;
    qsizetype hi = qsizetype(removed.size());
    while (lo < hi) {
        const qsizetype mid = lo + (hi - lo) / 2;
        if (removed[size_t(mid)] - mid <= row)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

} // namespace

Pairings allPairings(const Pane& sources, const Pane& destinations) {
    if (sources.isEmpty() || destinations.isEmpty())
        return {};
    return {sources.size(), destinations.size()};
}

void buildCopyPlan(const Pane& files, const Pane& folders, const Pane& destinations,
                   CopyPlan& summary) {
    summary.files_ = files.entries;
    summary.folders_ = folders.entries;
    summary.destinations_ = destinations.entries;
    summary.filePairs_ = allPairings(files, destinations);
    summary.folderPairs_ = allPairings(folders, destinations);
    summary.removed_.clear();
    // A file entry whose last name part an earlier, other file entry has: both would land on
    // one target in every destination, and the first keeps it.
    summary.claimedBy_.assign(size_t(files.size()), -1);
    QHash<QString, qsizetype> first;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString& text = files.entries[i].text;
        const QString name = LastPathPart(text);
        const auto at = first.constFind(name);
        if (at == first.cend())
            first.insert(name, i);
        else if (files.entries[*at].text != text)
            summary.claimedBy_[size_t(i)] = *at;
    }
}

qsizetype CopyPlan::productRow(qsizetype row) const {
    return row + shiftOf(removed_, row);
}

qsizetype CopyPlan::rowOf(qsizetype source, qsizetype destination) const {
    // The files' pairings and the folders' share one count of destinations, so the products run
    // source by source through both.
    const qsizetype product = source * destinations_.size() + destination;
    const auto removedBefore = std::lower_bound(removed_.begin(), removed_.end(), product);
    if (removedBefore != removed_.end() && *removedBefore == product)
        return -1;
    return product - qsizetype(removedBefore - removed_.begin());
}

Pairing CopyPlan::pairingAt(qsizetype row) const {
    return pairingOfProduct(productRow(row));
}

Pairing CopyPlan::pairingOfProduct(qsizetype product) const {
    if (product < filePairs_.size())
        return filePairs_.at(product);
    const Pairing p = folderPairs_.at(product - filePairs_.size());
    return {files_.size() + p.source, p.destination};
}

const PaneEntry& CopyPlan::sourceOf(Pairing p) const {
    return p.source < files_.size() ? files_[p.source] : folders_[p.source - files_.size()];
}

QString CopyPlan::source(qsizetype row) const {
    return sourceOf(pairingAt(row)).text;
}

QString CopyPlan::target(qsizetype row) const {
    const Pairing p = pairingAt(row);
    return joinPath(destinations_[p.destination].text, LastPathPart(sourceOf(p).text));
}

QString CopyPlan::claimantOf(qsizetype source) const {
    if (source >= qsizetype(claimedBy_.size()) || claimedBy_[size_t(source)] < 0)
        return {};
    return files_[claimedBy_[size_t(source)]].text;
}

QString CopyPlan::claimant(qsizetype row) const {
    return claimantOf(pairingAt(row).source);
}

QString CopyPlan::text(qsizetype row) const {
    const Pairing p = pairingAt(row);
    const QString& source = sourceOf(p).text;
    const QString target = joinPath(destinations_[p.destination].text, LastPathPart(source));
    if (const QString holder = claimantOf(p.source); !holder.isEmpty())
        return source + kWillNotBeCopiedTo + target + QLatin1String(": ") + holder + kSameName;
    return source + kWillBeCopiedTo + target;
}

qsizetype CopyPlan::claimShare(qsizetype source) const {
    const QString holder = claimantOf(source);
    if (holder.isEmpty())
        return 0;
    return kWillNotBeCopiedTo.size() - kWillBeCopiedTo.size() + 2 + holder.size() +
           kSameName.size();
}

QString CopyPlan::kindTag(qsizetype row) const {
    return sourceOf(pairingAt(row)).kind == kIsFile ? kIsFile : kIsFolder;
}

qsizetype CopyPlan::textSize() const {
    // Each line is a source's share plus a destination's share, so the sum over the product is
    // worked out from the lists alone; the few removed lines are then taken off one by one.
    const QChar sep = separatorOf();
    qsizetype destinations = 0;
    for (const PaneEntry& d : destinations_)
        destinations += destinationShare(d.text, sep);
    auto productSize = [&](const QList<PaneEntry>& sources, const Pairings& pairs) {
        if (pairs.isEmpty())
            return qsizetype(0);
        qsizetype perSource = 0;
        for (const PaneEntry& s : sources)
            perSource += sourceShare(s.text, sep);
        return perSource * pairs.destinations + destinations * pairs.sources;
    };
    qsizetype total = productSize(files_, filePairs_) + productSize(folders_, folderPairs_);
    if (!filePairs_.isEmpty())
        for (qsizetype i = 0; i < files_.size(); ++i)
            total += claimShare(i) * filePairs_.destinations;
    for (const qsizetype product : removed_) {
        const Pairing p = pairingOfProduct(product);
        total -= sourceShare(sourceOf(p).text, sep) +
                 destinationShare(destinations_[p.destination].text, sep) + claimShare(p.source);
    }
    return total;
}

QString CopyPlan::toText(qsizetype maxChars) const {
    const qsizetype total = textSize();
    QString out;
    out.reserve(std::clamp(maxChars, qsizetype(0), total));
    qsizetype row = 0;
    for (; row < size(); ++row) {
        const QString line = text(row);
        if (out.size() + line.size() + kLineEnd.size() > maxChars)
            break;
        out += line;
        out += kLineEnd;
    }
    if (row < size())
        out += QStringLiteral("(%L1 more entries are left out: the whole text would be %L2 "
                              "characters long)")
                   .arg(size() - row)
                   .arg(total) +
               kLineEnd;
    return out;
}

void CopyPlan::removeAt(qsizetype row) {
    if (row < 0 || row >= size())
        return;
    const qsizetype shift = shiftOf(removed_, row);
    // Everything removed before it lies below row + shift and everything after it above.
    removed_.insert(removed_.begin() + shift, row + shift);
}

} // namespace core
