#include "lists/plan_model.h"

namespace lists {

PlanModel::PlanModel(QObject* parent)
    : QAbstractTableModel(parent) {}

void PlanModel::rebuild(const core::Pane& files, const core::Pane& folders,
                        const core::Pane& destinations) {
    beginResetModel();
    core::CorrelateListviewsWrapper(files, folders, destinations, plan_);
    endResetModel();
}

void PlanModel::removeAt(int row) {
    if (row < 0 || row >= plan_.size())
        return;
    beginRemoveRows({}, row, row);
    plan_.removeAt(row);
    endRemoveRows();
}

int PlanModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(plan_.size());
}

int PlanModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

QVariant PlanModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    return index.column() == 0 ? plan_.text(index.row()) : plan_.kindTag(index.row());
}

QVariant PlanModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == 0 ? QStringLiteral("3. Summary:") : QString();
}

} // namespace lists
