#pragma once

#include "core/pane.h"

#include <QAbstractTableModel>

namespace lists {

// A list pane's entries for a view: column 0 the text, column 1 (when the pane has one) the
// kind tag.
class PaneModel : public QAbstractTableModel {
    Q_OBJECT

public:
    PaneModel(QString caption, bool hasKindColumn, QObject* parent = nullptr);

    const core::Pane& pane() const { return pane_; }
    bool hasKindColumn() const { return hasKind_; }

    void setPane(core::Pane pane);
    void append(const QList<core::PaneEntry>& entries);
    void removeAt(int row);
    void clear();
    // Swaps the texts of two entries; their kind tags stay where they are. Rows that are not
    // there are left alone.
    void swapTexts(int a, int b);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QString caption_;
    bool hasKind_;
    core::Pane pane_;
};

} // namespace lists
