#include "core/copy_plan.h"

#include "core/paths.h"

namespace core {

namespace {

const QString kWillBeCopiedTo = QStringLiteral(" will be copied to ");

} // namespace

std::vector<Pairing> CorrelateListviews(const Pane& sources, const Pane& destinations) {
    std::vector<Pairing> pairings;
    pairings.reserve(size_t(sources.size()) * size_t(destinations.size()));
    for (qsizetype s = 0; s < sources.size(); ++s)
        for (qsizetype d = 0; d < destinations.size(); ++d)
            pairings.push_back({std::uint32_t(s), std::uint32_t(d)});
    return pairings;
}

void CorrelateListviewsWrapper(const Pane& files, const Pane& folders, const Pane& destinations,
                               CopyPlan& summary) {
    summary.files_ = files.entries;
    summary.folders_ = folders.entries;
    summary.destinations_ = destinations.entries;
    summary.rows_ = CorrelateListviews(files, destinations);
    const auto offset = std::uint32_t(files.size());
    const std::vector<Pairing> folderRows = CorrelateListviews(folders, destinations);
    summary.rows_.reserve(summary.rows_.size() + folderRows.size());
    for (const Pairing& p : folderRows)
        summary.rows_.push_back({p.source + offset, p.destination});
}

const PaneEntry& CopyPlan::sourceEntry(qsizetype row) const {
    const std::uint32_t s = rows_[size_t(row)].source;
    return s < files_.size() ? files_[s] : folders_[s - files_.size()];
}

QString CopyPlan::source(qsizetype row) const {
    return sourceEntry(row).text;
}

QString CopyPlan::target(qsizetype row) const {
    return joinPath(destinations_[rows_[size_t(row)].destination].text,
                    LastPathPart(sourceEntry(row).text));
}

QString CopyPlan::text(qsizetype row) const {
    return source(row) + kWillBeCopiedTo + target(row);
}

QString CopyPlan::kindTag(qsizetype row) const {
    return sourceEntry(row).kind == kIsFile ? kIsFile : kIsFolder;
}

QString CopyPlan::toText() const {
    QString out;
    for (qsizetype row = 0; row < size(); ++row) {
        out += text(row);
        out += QLatin1String("\r\n");
    }
    return out;
}

void CopyPlan::removeAt(qsizetype row) {
    rows_.erase(rows_.begin() + row);
}

} // namespace core
