/*
 * A tree view used as a flat single-selection list. Delete and double-click remove the selected
 * row through the removal callback or the PaneModel, then after() emits rebuildRequested as the
 * RemovalRules say. With moving enabled, a press arms a drag and keeps the pressed entry as a
 * persistent index, each mouse move over another row calls swapTexts on the two rows and follows
 * the entry to its new row, and the release disarms. Desktop drops pass through takeDrop on enter,
 * move and drop, and only an accepted drop reaches the handler.
 */
#include "lists/list_pane.h"

#include "lists/drops.h"
#include "lists/pane_model.h"

#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QToolTip>

namespace lists {

int entryHeight(const QAbstractItemView* view) {
    // What the item delegate asks of the style for a line of text.
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.font = view->font();
    option.fontMetrics = view->fontMetrics();
    option.features = QStyleOptionViewItem::HasDisplay;
    // A text with a tall letter and a descender makes the style measure a full line, even in a
    // pane without rows.
    option.text = QStringLiteral("Xg");
    return view->style()
        ->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), view)
        .height();
}

QString cutEntryText(const QAbstractItemView* view, QPoint pos) {
    const QModelIndex hit = view->indexAt(pos);
    if (!hit.isValid())
        return {};
    const QString text = hit.data(Qt::DisplayRole).toString();
    // The room the style leaves for the text: the cell less its margins, and only as far as the
    // viewport shows it.
    const QRect cell = view->visualRect(hit);
    // The style's focus-frame margin plus one pixel, taken off each side of the cell.
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    // Example: cell from 0 to 199, viewport right edge 149, margin 4: room is 149 - 0 - 8 = 141,
    // so a text wider than 141 pixels counts as cut.
    const int room =
        qMin(cell.right(), view->viewport()->rect().right()) - cell.left() - 2 * margin;
    return view->fontMetrics().horizontalAdvance(text) > room ? text : QString();
}

void answerToolTip(const QHelpEvent* request, const QString& tip, QWidget* over) {
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(request->globalPos(), tip, over);
}

ListPane::ListPane(RemovalRules rules, QWidget* parent)
    : QTreeView(parent)
    , rules_(rules) {
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setItemsExpandable(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::Interactive);
}

void ListPane::enableMoving(const QCursor& dragCursor) {
    moving_ = true;
    dragCursor_ = dragCursor;
}

QSize ListPane::minimumSizeHint() const {
    QSize size = QTreeView::minimumSizeHint();
    // The larger of the style's line height and the first row's hint, so a pane with no rows still
    // reserves five lines; e.g. 5 × 20 = 100 pixels, plus header, scroll bar and both frame edges.
    const int rows = kRowsAtLeast * qMax(entryHeight(this), sizeHintForRow(0));
    size.setHeight(header()->sizeHint().height() + rows +
                   horizontalScrollBar()->sizeHint().height() + 2 * frameWidth());
    return size;
}

QString ListPane::toolTipAt(QPoint pos) const {
    // The pane's own hint, when set, wins over the entries everywhere in the viewport.
    return toolTip().isEmpty() ? cutEntryText(this, pos) : toolTip();
}

bool ListPane::viewportEvent(QEvent* event) {
    // The entries' own tooltips (their texts) would hide the pane's hint.
    if (event->type() == QEvent::ToolTip) {
        auto* request = static_cast<QHelpEvent*>(event);
        answerToolTip(request, toolTipAt(request->pos()), viewport());
        // Returning true marks the request handled, so the base view does not show an entry's own
        // tooltip.
        return true;
    }
    return QTreeView::viewportEvent(event);
}

PaneModel* ListPane::paneModel() const {
    return qobject_cast<PaneModel*>(model());
}

std::optional<int> ListPane::draggedEntry() const {
    // An index of a model the pane no longer shows is no entry of the pane.
    if (!dragged_.isValid() || dragged_.model() != model())
        return std::nullopt;
    return dragged_.row();
}

int ListPane::selectedRow() const {
    const QModelIndexList rows =
        selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
    return rows.isEmpty() ? -1 : rows.first().row();
}

bool ListPane::removeSelected(bool waitForBusy) {
    // The busy test is asked only when waiting is wanted and a test has been set.
    if (waitForBusy && busy_ && busy_())
        return false;
    const int row = selectedRow();
    if (row < 0 || !model() || row >= model()->rowCount())
        return false;
    // A removal callback, when set, replaces the model's own removeAt; either way the removal
    // counts as done.
    if (removeRow_)
        removeRow_(row);
    else if (PaneModel* m = paneModel())
        m->removeAt(row);
    return true;
}

void ListPane::after(RemovalRules::Rebuild rule, bool removed) {
    // Always emits even when nothing was removed, WhenRemoved only after a removal, Never not at
    // all.
    if (rule == RemovalRules::Rebuild::Always ||
        (rule == RemovalRules::Rebuild::WhenRemoved && removed))
        Q_EMIT rebuildRequested();
}

void ListPane::mouseDoubleClickEvent(QMouseEvent* event) {
    // The base class runs first, so the selection already holds the clicked row when it is
    // removed.
    QTreeView::mouseDoubleClickEvent(event);
    if (!rules_.doubleClickRemoves)
        return;
    after(rules_.afterDoubleClick, removeSelected(true));
}

void ListPane::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Delete) {
        // Only Delete is ours; arrows and the like still move the selection.
        QTreeView::keyPressEvent(event);
        return;
    }
    // With deleteRemoves off, Delete is swallowed: it neither removes nor reaches the base view.
    if (!rules_.deleteRemoves)
        return;
    after(rules_.afterDelete, removeSelected(rules_.deleteWaitsForBusy));
}

void ListPane::mousePressEvent(QMouseEvent* event) {
    QTreeView::mousePressEvent(event);
    if (!moving_)
        return;
    // Every press arms the drag; the entry is taken from column 0 only when the press hits a row.
    dragArmed_ = true;
    const QModelIndex hit = indexAt(event->position().toPoint());
    if (hit.isValid()) {
        dragged_ = hit.sibling(hit.row(), 0);
        viewport()->setCursor(dragCursor_);
    }
}

void ListPane::mouseMoveEvent(QMouseEvent* event) {
    if (!moving_ || !dragArmed_) {
        QTreeView::mouseMoveEvent(event);
        return;
    }
    PaneModel* m = paneModel();
    const QModelIndex target = indexAt(event->position().toPoint());
    const std::optional<int> dragged = draggedEntry();
    // Nothing happens outside the entries, over the dragged entry itself, or once that entry has
    // left the pane.
    if (!m || !dragged || !target.isValid() || target.row() == *dragged)
        return;
    const int from = *dragged;
    const int to = target.row();
    // Two equal texts would make the exchange a no-op, so the move is skipped.
    if (m->pane().entries[from].text == m->pane().entries[to].text)
        return;
    m->swapTexts(from, to);
    setCurrentIndex(m->index(to, 0));
    // The dragged index and the selection follow the entry to its new row, so the next move starts
    // from there.
    dragged_ = m->index(to, 0);
    // Near the top or bottom edge, bring the neighbour into view so the drag can go on.
    const int y = int(event->position().y());
    // The edge band is one row high, or 16 pixels when the first row has no height.
    const int edge = sizeHintForRow(0) > 0 ? sizeHintForRow(0) : 16;
    if (y < edge && to > 0)
        scrollTo(m->index(to - 1, 0));
    else if (y > viewport()->height() - edge && to + 1 < m->rowCount())
        scrollTo(m->index(to + 1, 0));
}

void ListPane::mouseReleaseEvent(QMouseEvent* event) {
    QTreeView::mouseReleaseEvent(event);
    if (!moving_)
        return;
    dragArmed_ = false;
    // Disarming ends the drag; mouse moves then go to the base view again.
    viewport()->unsetCursor();
}

void ListPane::setDropHandler(std::function<void(const QStringList&)> handler) {
    dropHandler_ = std::move(handler);
    setAcceptDrops(true);
    // Both the view and its viewport must accept drops for drag events to arrive.
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    // Where the drop lands does not matter, so no drop indicator is shown.
    setDropIndicatorShown(false);
}

// Takes the drop as a copy or a link, or refuses it; gives whether it was taken.
bool ListPane::takeDrop(QDropEvent* event, const QStringList& paths) {
    const Qt::DropAction action =
        paths.isEmpty() ? Qt::IgnoreAction
                        : acceptedDropAction(event->proposedAction(), event->possibleActions());
    if (!dropHandler_ || action == Qt::IgnoreAction) {
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
        return false;
    }
    event->setDropAction(action);
    event->accept();
    return true;
}

void ListPane::dragEnterEvent(QDragEnterEvent* event) {
    // Enter and move both decide, so the no-drop pointer shows over the whole pane for a refused
    // drag.
    takeDrop(event, droppedLocalPaths(event->mimeData()));
}

void ListPane::dragMoveEvent(QDragMoveEvent* event) {
    takeDrop(event, droppedLocalPaths(event->mimeData()));
}

void ListPane::dropEvent(QDropEvent* event) {
    const QStringList paths = droppedLocalPaths(event->mimeData());
    // takeDrop returns true only with a handler set, so the call always has one.
    if (takeDrop(event, paths))
        dropHandler_(paths);
}

} // namespace lists
