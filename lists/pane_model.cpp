/*
 * Holds one core::Pane and shows it as a flat table: column 0 is each entry's text, and column 1
 * is its kind tag when the model was made with one. Each change goes through setPane (a reset),
 * append (an insert), removeAt (a remove) or swapTexts (dataChanged). Each is bracketed by the
 * matching notifications, so attached views stay in step.
 */
#include "lists/pane_model.h"

namespace lists {

PaneModel::PaneModel(QString caption, bool hasKindColumn, QObject* parent)
    : QAbstractTableModel(parent)
    , caption_(std::move(caption))
    , hasKind_(hasKindColumn) {}

void PaneModel::setPane(core::Pane pane) {
    beginResetModel();
    pane_ = std::move(pane);
    endResetModel();
}

void PaneModel::append(const QList<core::PaneEntry>& entries) {
    // An empty append returns early, because the range below would end before it starts.
    if (entries.isEmpty())
        return;
    const int first = int(pane_.size());
    // For example, appending 3 entries to 5 announces rows 5 to 7.
    beginInsertRows({}, first, first + int(entries.size()) - 1);
    pane_.entries.append(entries);
    endInsertRows();
}

void PaneModel::removeAt(int row) {
    if (row < 0 || row >= pane_.size())
        return;
    beginRemoveRows({}, row, row);
    pane_.entries.removeAt(row);
    endRemoveRows();
}

void PaneModel::clear() {
    setPane({});
}

void PaneModel::swapTexts(int a, int b) {
    if (a < 0 || b < 0 || a >= pane_.size() || b >= pane_.size())
        return;
    std::swap(pane_.entries[a].text, pane_.entries[b].text);
    // Only column 0 changes, because the kind tags stay in place.
    Q_EMIT dataChanged(index(a, 0), index(a, 0));
    Q_EMIT dataChanged(index(b, 0), index(b, 0));
}

int PaneModel::rowCount(const QModelIndex& parent) const {
    // The table is flat, so no index has children.
    return parent.isValid() ? 0 : int(pane_.size());
}

int PaneModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : (hasKind_ ? 2 : 1);
}

QVariant PaneModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    const core::PaneEntry& e = pane_.entries[index.row()];
    // ToolTipRole returns the same value as display, so a clipped path can be read in full on
    // hover.
    return index.column() == 0 ? e.text : e.kind;
}

QVariant PaneModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == 0 ? caption_ : QString();
}

} // namespace lists
