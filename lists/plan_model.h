#pragma once

#include "core/copy_plan.h"

#include <QAbstractTableModel>

namespace lists {

// The copy plan for views: column 0 the entry text, column 1 its kind tag. Texts are made as
// the view asks for them, so a plan of a million entries shows at once.
class PlanModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit PlanModel(QObject* parent = nullptr);

    const core::CopyPlan& plan() const { return plan_; }
    // Rebuilds the plan from the three lists.
    void rebuild(const core::Pane& files, const core::Pane& folders,
                 const core::Pane& destinations);
    void removeAt(int row);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    core::CopyPlan plan_;
};

} // namespace lists
