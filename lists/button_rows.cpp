/*
 * Lays out the non-empty items of a widget in a grid of equal cells, each as wide as the widest
 * item's size hint and as tall as the tallest. columnsFor picks how many columns a width holds,
 * counting down from the maximum; heightFor turns a column count into rows and pixels. setGeometry
 * places the items left to right, row after row, stretching the cells to share the whole width
 * given. Empty items take no cell anywhere.
 */
#include "lists/button_rows.h"

#include <QStyle>
#include <QWidget>

namespace lists {

ButtonRows::ButtonRows(int maxColumns, QWidget* parent)
    : QLayout(parent)
    , maxColumns_(qMax(1, maxColumns)) {
    setContentsMargins(0, 0, 0, 0);
}

ButtonRows::~ButtonRows() {
    // The layout owns its items; takeAt returns nullptr once the list is empty, which ends the
    // loop.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void ButtonRows::addItem(QLayoutItem* item) {
    items_.append(item);
}

QLayoutItem* ButtonRows::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

int ButtonRows::gap() const {
    if (spacing() >= 0)
        return spacing();
    // With no spacing set, the gap is the style's horizontal layout spacing for the parent widget,
    // or 6 pixels without a parent.
    const QWidget* w = parentWidget();
    return w ? w->style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, w) : 6;
}

int ButtonRows::columnWidth() const {
    int width = 0;
    for (const QLayoutItem* item : items_)
        if (!item->isEmpty())
            width = qMax(width, item->sizeHint().width());
    return width;
}

int ButtonRows::rowHeight() const {
    int height = 0;
    for (const QLayoutItem* item : items_)
        if (!item->isEmpty())
            height = qMax(height, item->sizeHint().height());
    return height;
}

int ButtonRows::columnsFor(int width) const {
    const int column = columnWidth();
    int columns = maxColumns_;
    // Example: column 100, gap 6, at most 2 columns: a width of 206 keeps two (200 + 6), 205 falls
    // to one. One column stays even when it is wider than the width.
    while (columns > 1 && columns * column + (columns - 1) * gap() > width)
        --columns;
    return columns;
}

int ButtonRows::heightFor(int columns) const {
    int shown = 0;
    for (const QLayoutItem* item : items_)
        shown += item->isEmpty() ? 0 : 1;
    // Rounds up: 3 shown items in 2 columns make 2 rows; no shown items make height 0.
    const int rows = (shown + columns - 1) / columns;
    return rows == 0 ? 0 : rows * rowHeight() + (rows - 1) * gap();
}

QSize ButtonRows::sizeHint() const {
    const int columns = maxColumns_;
    return QSize(columns * columnWidth() + (columns - 1) * gap(), heightFor(columns));
}

QSize ButtonRows::minimumSize() const {
    return QSize(columnWidth(), heightFor(maxColumns_));
}

int ButtonRows::heightForWidth(int width) const {
    return heightFor(columnsFor(width));
}

void ButtonRows::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const int columns = columnsFor(rect.width());
    // Cells share the width left after the gaps, so they can be wider than columnWidth: width 300,
    // gap 6, 2 columns gives cells of 147.
    const int width = (rect.width() - (columns - 1) * gap()) / columns;
    const int height = rowHeight();
    int at = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty())
            continue;
        const int row = at / columns;
        const int column = at % columns;
        item->setGeometry(QRect(rect.left() + column * (width + gap()),
                                rect.top() + row * (height + gap()), width, height));
        ++at;
    }
}

} // namespace lists
