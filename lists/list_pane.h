#pragma once

#include <QCursor>
#include <QHelpEvent>
#include <QPersistentModelIndex>
#include <QTreeView>

#include <functional>
#include <optional>

namespace lists {

class PaneModel;

// What the removal gestures of one pane do.
struct RemovalRules {
    enum class Rebuild { Always, WhenRemoved, Never };
    bool doubleClickRemoves = true;
    Rebuild afterDoubleClick = Rebuild::Always;
    bool deleteRemoves = true;      // the Delete key removes the selected entry
    bool deleteWaitsForBusy = true; // ...but not while a long operation shows the busy pointer
    Rebuild afterDelete = Rebuild::Always;
};

// The height of one entry in `view`, in its font and style, whether or not it holds any.
int entryHeight(const QAbstractItemView* view);

// The full text of the entry at `pos` in `view`'s viewport when the view shows it cut at the
// right; empty when it shows whole or nothing is there.
QString cutEntryText(const QAbstractItemView* view, QPoint pos);

// Shows `tip` for a tooltip request, or takes any tooltip down when it is empty.
void answerToolTip(const QHelpEvent* request, const QString& tip, QWidget* over);

// A list pane: shows a model, removes its selected entry on double-click or Delete by its
// rules, and asks for the plan to be rebuilt when the rules say so. The Source File(s) pane can
// also move an entry by dragging it over the others.
class ListPane : public QTreeView {
    Q_OBJECT

public:
    explicit ListPane(RemovalRules rules, QWidget* parent = nullptr);

    // True while a long operation runs; removals that wait for it then do nothing.
    void setBusyTest(std::function<bool()> busy) { busy_ = std::move(busy); }
    // Lets the user move entries by dragging, showing `dragCursor` meanwhile.
    void enableMoving(const QCursor& dragCursor);
    void setRemoveRow(std::function<void(int row)> remove) { removeRow_ = std::move(remove); }
    // Accepts file lists dropped from the desktop, as a copy or a link and never as a move, and
    // hands over their local paths; anything else gets the no-drop pointer.
    void setDropHandler(std::function<void(const QStringList& paths)> handler);

    int selectedRow() const;

    // What the pane shows as a tooltip at `pos` in its viewport: its own hint where it has one,
    // over the entries too; elsewhere the full text of an entry shown cut, or nothing.
    QString toolTipAt(QPoint pos) const;

    // At its smallest a pane still shows this many entries, with its header and scroll bar.
    static constexpr int kRowsAtLeast = 5;
    QSize minimumSizeHint() const override;
    bool dragArmed() const { return dragArmed_; }
    // The row of the entry being moved; none once that entry has left the pane.
    std::optional<int> draggedEntry() const;

Q_SIGNALS:
    // The plan should be rebuilt.
    void rebuildRequested();

protected:
    bool viewportEvent(QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool takeDrop(QDropEvent* event, const QStringList& paths);
    bool removeSelected(bool waitForBusy);
    void after(RemovalRules::Rebuild rule, bool removed);
    PaneModel* paneModel() const;

    RemovalRules rules_;
    std::function<bool()> busy_;
    std::function<void(int)> removeRow_;
    std::function<void(const QStringList&)> dropHandler_;
    bool moving_ = false;
    QCursor dragCursor_;
    bool dragArmed_ = false;
    // Held by the model, not as a row number: the model moves it along when rows come and go
    // and drops it when its entry leaves, whichever way (removal, clearing, a new pane).
    QPersistentModelIndex dragged_;
};

} // namespace lists
