/*
 * Wraps a core::CopyPlan for views, showing at most maxShown_ of its entries; shown_ is the row
 * count the views were last told. rebuild resets the whole model, and removeAt removes one row.
 * When the plan is longer than the cap, removeAt then inserts the entry that moves into the last
 * shown slot, keeping shown_ at the smaller of the plan size and the cap.
 */
#include "lists/plan_model.h"

namespace lists {

PlanModel::PlanModel(QObject* parent, int maxShownRows)
    : QAbstractTableModel(parent)
    , maxShown_(std::max(maxShownRows, 0)) {}

void PlanModel::rebuild(const core::Pane& files, const core::Pane& folders,
                        const core::Pane& destinations) {
    beginResetModel();
    core::buildCopyPlan(files, folders, destinations, plan_);
    shown_ = rowsFor(plan_.size());
    endResetModel();
}

void PlanModel::removeAt(int row) {
    // Rows beyond shown_ are refused even when the plan holds them.
    if (row < 0 || row >= shown_)
        return;
    beginRemoveRows({}, row, row);
    plan_.removeAt(row);
    --shown_;
    endRemoveRows();
    // For example, with a cap of 3 and 5 entries, removing row 1 leaves shown_ at 2 and 4 entries.
    // rowsFor then gives 3, so row 2 is inserted. With only 3 entries, no row follows.
    const int rows = rowsFor(plan_.size());
    if (rows > shown_) {
        beginInsertRows({}, shown_, rows - 1);
        shown_ = rows;
        endInsertRows();
    }
}

QString PlanModel::shownNote() const {
    if (!isCut())
        return {};
    // %L groups digits by the locale.
    return QStringLiteral("Showing the first %L1 of %L2 entries.").arg(shown_).arg(plan_.size());
}

int PlanModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : shown_;
}

int PlanModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

QVariant PlanModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= shown_ ||
        (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    return index.column() == 0 ? plan_.text(index.row()) : plan_.kindTag(index.row());
}

QVariant PlanModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == 0 ? QStringLiteral("3. Summary:") : QString();
}

} // namespace lists
