#pragma once

#include "core/copy_plan.h"

#include <QAbstractTableModel>

#include <algorithm>

namespace lists {

// The copy plan for views: column 0 the entry text, column 1 its kind tag. Texts are made as
// the view asks for them. Views keep a few dozen bytes per row and count rows in int, so a plan
// longer than `maxShownRows` shows its first entries only; shownNote() then says so. Copy runs
// read the plan itself and walk all of it.
class PlanModel : public QAbstractTableModel {
    Q_OBJECT

public:
    // A million rows keep both views of the Summary at about 60 MiB and a tenth of a second.
    static constexpr int kMaxShownRows = 1'000'000;

    explicit PlanModel(QObject* parent = nullptr, int maxShownRows = kMaxShownRows);

    const core::CopyPlan& plan() const { return plan_; }
    // Rebuilds the plan from the three lists.
    void rebuild(const core::Pane& files, const core::Pane& folders,
                 const core::Pane& destinations);
    // Removes one entry of the plan; when the view holds fewer than all entries, the next one
    // beyond it moves in at the end.
    void removeAt(int row);

    // True when the plan has more entries than the views are given.
    bool isCut() const { return shown_ < plan_.size(); }
    // "Showing the first 1,000,000 of 10,000,000,000 entries." while isCut(), else empty.
    QString shownNote() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    int rowsFor(qsizetype entries) const { return int(std::min<qsizetype>(entries, maxShown_)); }

    core::CopyPlan plan_;
    int maxShown_;
    int shown_ = 0; // the rows the views have been told of
};

} // namespace lists
