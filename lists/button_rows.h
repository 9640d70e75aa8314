#pragma once

#include <QLayout>
#include <QList>

namespace lists {

// Buttons in rows of equal columns, as many columns (up to a limit) as the width holds: two
// to a row where there is room, one under the other on a narrow window, so that a pane and its
// buttons never need more width than their widest button.
class ButtonRows final : public QLayout {
public:
    explicit ButtonRows(int maxColumns, QWidget* parent = nullptr);
    ~ButtonRows() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int index) const override { return items_.value(index); }
    QLayoutItem* takeAt(int index) override;

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;

    // The columns a width of `width` holds.
    int columnsFor(int width) const;

private:
    int columnWidth() const; // the widest button's least width
    int rowHeight() const;
    int heightFor(int columns) const;
    int gap() const;

    QList<QLayoutItem*> items_;
    int maxColumns_;
};

} // namespace lists
