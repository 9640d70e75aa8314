/*
 * Builds the three input panes, each over its own PaneModel, and the Summary, whose hidden pane
 * and visible list view both read the one PlanModel. It also sets each pane above its buttons for
 * the window's layout. Each of the three panes' rebuildRequested signals, and both Clear List
 * buttons, end in rebuildPlan, which rebuilds the plan from the three pane models and then emits
 * planRebuilt. The plan model's reset, insert and remove signals refresh the note under the
 * Summary view, and an event filter on that view's viewport answers its tooltips. planOnMovedDisk
 * builds a separate plan and leaves plan_ as it is.
 */
#include "lists/lists_area.h"

#include "lists/button_rows.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace lists {

namespace {

using Rebuild = RemovalRules::Rebuild;

constexpr int kFirstColumnWidth = 453; // 6800 twips at 96 dpi
constexpr int kKindColumnWidth = 1;    // the kind tag stays out of sight until dragged open

// The path column at its width, and the kind tag's beside it a pixel wide, whatever the style's
// smallest section: out of sight at any width of the pane until its divider is dragged.
void hideKindColumn(QTreeView* pane) {
    QHeaderView* header = pane->header();
    // The header's minimum comes down before section 1 is sized, so the one-pixel width is not
    // held at a larger floor.
    header->setMinimumSectionSize(kKindColumnWidth);
    header->resizeSection(0, kFirstColumnWidth);
    header->resizeSection(1, kKindColumnWidth);
}

// The object name is converted as Latin-1, so callers pass plain ASCII literals. The button starts
// as a child of `parent` until box() or withHelp() reparents it.
QPushButton* button(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

// A small help button sits right beside the button it explains, no wider than its caption.
QWidget* withHelp(QWidget* parent, QPushButton* explained, QPushButton* help) {
    auto* pair = new QWidget(parent);
    auto* layout = new QHBoxLayout(pair);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    // Both buttons become children of the pair, so the pair owns them and moves with them as one
    // slot in a button row.
    explained->setParent(pair);
    help->setParent(pair);
    const QFontMetrics metrics(help->font());
    // The width is the caption's advance plus one line height of padding on each side. For
    // example, a 7 px caption in a font 16 px high gives 7 + 32 = 39 px.
    help->setFixedWidth(metrics.horizontalAdvance(help->text()) + 2 * metrics.height());
    // Stretch 1 hands all spare width to the explained button, while the help button keeps its
    // fixed width.
    layout->addWidget(explained, 1);
    layout->addWidget(help);
    return pair;
}

// A pane over its buttons, two to a row where the width allows, else one.
QWidget* box(QWidget* window, QWidget* pane, const QList<QWidget*>& buttons) {
    // The container belongs to the window, and its zero margins keep the pane's edges flush with
    // the box's.
    auto* w = new QWidget(window);
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    pane->setParent(w);
    // Stretch 1 lets the pane take whatever height the button rows leave over.
    layout->addWidget(pane, 1);
    // The rows layout has no parent until addLayout below takes it into `layout`.
    auto* rows = new ButtonRows(2);
    for (QWidget* b : buttons) {
        // Each button, or help pair, is reparented to the box before it joins the rows.
        b->setParent(w);
        rows->addWidget(b);
    }
    layout->addLayout(rows);
    return w;
}

} // namespace

// Only the two source models get a kind column. busy_ is filled in the initializer list, before
// the body, because makePane and makeSummary hand that same callable to every pane.
ListsArea::ListsArea(QWidget* window, std::function<bool()> busy, const QCursor& dragCursor)
    : QObject(window)
    , files_(QStringLiteral("1. Source File(s):"), true)
    , folders_(QStringLiteral("1. Source Folder(s):"), true)
    , destinations_(QStringLiteral("2. Destination Folder(s):"), false)
    , busy_(std::move(busy)) {
    sourceFilesList = makePane(window, QStringLiteral("ListView1"), &files_,
                               {true, Rebuild::Always, true, true, Rebuild::WhenRemoved});
    sourceFilesList->setToolTip(
        QStringLiteral("Drag and drop files here. Double-click item to remove "
                       "it. Move | line to right and out of window to reveal "
                       "full names."));
    // Only the Source File(s) pane gets moving, with the cursor the caller passed.
    sourceFilesList->enableMoving(dragCursor);
    sourceFoldersList = makePane(window, QStringLiteral("ListView5"), &folders_,
                                 {true, Rebuild::Always, true, true, Rebuild::Always});
    destinationsList = makePane(window, QStringLiteral("ListView2"), &destinations_,
                                {true, Rebuild::Always, true, false, Rebuild::Always});

    makeSummary(window);

    // The two Clear List buttons are not kept as members; these connections are their only link.
    // Source Folder(s) has no such button.
    auto* clearFiles = button(window, "PushButton6", QStringLiteral("Clear List"));
    auto* clearDestinations = button(window, "PushButton7", QStringLiteral("Clear List"));
    connect(clearFiles, &QPushButton::clicked, this, &ListsArea::onClearSourceFilesClicked);
    connect(clearDestinations, &QPushButton::clicked, this, &ListsArea::onClearDestinationsClicked);

    addFilesButton = button(window, "PushButton1", QStringLiteral("Add File(s)"));
    addFolderFilesButton = button(window, "PushButton4", QStringLiteral("Add All Files In Folder"));
    loadSourceListButton = button(window, "PushButton8", QStringLiteral("Load List Of Files"));
    listFileHelpButton = button(window, "PushButton18", QStringLiteral("<-?"));
    addSourceFoldersButton = button(window, "PushButton15", QStringLiteral("Add Folder(s)"));
    addSourceSubfoldersButton =
        button(window, "PushButton21", QStringLiteral("Add All Subfolders In Folder"));
    sourceFoldersHelpButton = button(window, "PushButton19", QStringLiteral("?"));
    addDestinationsButton = button(window, "PushButton3", QStringLiteral("Add Folder(s)"));
    addDestinationSubfoldersButton =
        button(window, "PushButton5", QStringLiteral("Add All Subfolders In Folder"));
    loadDestinationListButton =
        button(window, "PushButton10", QStringLiteral("Load List Of Files"));
    // Each help pair takes a single slot, so Load List Of Files and its "<-?" always share a row.
    sourceFilesBox = box(window, sourceFilesList,
                         {addFilesButton, addFolderFilesButton,
                          withHelp(window, loadSourceListButton, listFileHelpButton), clearFiles});
    sourceFoldersBox = box(window, sourceFoldersList,
                           {addSourceFoldersButton,
                            withHelp(window, addSourceSubfoldersButton, sourceFoldersHelpButton)});
    destinationsBox = box(window, destinationsList,
                          {addDestinationsButton, addDestinationSubfoldersButton,
                           loadDestinationListButton, clearDestinations});
}

void ListsArea::makeSummary(QWidget* window) {
    // The hidden pane's rows are plan entries, not list entries. Removing one therefore deletes
    // that plan entry directly instead of asking for a rebuild, and it is not connected to
    // rebuildPlan.
    hiddenSummaryList = new ListPane({true, Rebuild::Never, false, true, Rebuild::Never}, window);
    hiddenSummaryList->setObjectName(QStringLiteral("ListView3"));
    hiddenSummaryList->setModel(&plan_);
    hiddenSummaryList->setBusyTest(busy_);
    hiddenSummaryList->setRemoveRow([this](int row) { plan_.removeAt(row); });
    // PlanModel always has two columns, so the kind column is hidden here without asking the
    // model.
    hideKindColumn(hiddenSummaryList);
    hiddenSummaryList->hide();

    summaryBox = new QGroupBox(QStringLiteral("Summary"), window);
    summaryBox->setObjectName(QStringLiteral("Frame4"));
    summaryView = new QListView(summaryBox);
    summaryView->setObjectName(QStringLiteral("Text4"));
    summaryView->setModel(&plan_);
    // Only the entry text shows; the kind tag in column 1 stays out of this view.
    summaryView->setModelColumn(0);
    summaryView->setUniformItemSizes(true);
    summaryView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    summaryView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // A few lines of the plan at the smallest, and its scroll bar for the long ones.
    summaryView->setMinimumHeight(3 * entryHeight(summaryView) +
                                  summaryView->horizontalScrollBar()->sizeHint().height() +
                                  2 * summaryView->frameWidth());
    // Tooltip events reach the viewport rather than the view, so the filter sits there.
    summaryView->viewport()->installEventFilter(this);
    summaryCutNote = new QLabel(summaryBox);
    summaryCutNote->setObjectName(QStringLiteral("Label4"));
    summaryCutNote->hide();
    auto* summaryLayout = new QVBoxLayout(summaryBox);
    summaryLayout->addWidget(summaryView);
    summaryLayout->addWidget(summaryCutNote);
    // The views take the first million entries of a longer plan; the line under them says how
    // many there are, so nobody mistakes the list's end for the plan's.
    auto showCount = [this] {
        summaryCutNote->setText(plan_.shownNote());
        summaryCutNote->setVisible(plan_.isCut());
    };
    // These three signals cover every change PlanModel makes: rebuild resets the model, and
    // removeAt removes a row and may insert one.
    connect(&plan_, &QAbstractItemModel::modelReset, this, showCount);
    connect(&plan_, &QAbstractItemModel::rowsRemoved, this, showCount);
    connect(&plan_, &QAbstractItemModel::rowsInserted, this, showCount);
}

ListPane* ListsArea::makePane(QWidget* window, const QString& name, PaneModel* model,
                              RemovalRules rules) {
    auto* pane = new ListPane(rules, window);
    pane->setObjectName(name);
    pane->setModel(model);
    pane->setBusyTest(busy_);
    // A model with a kind column gets the one-pixel hidden section; one without it only needs its
    // path column sized.
    if (model->hasKindColumn())
        hideKindColumn(pane);
    else
        pane->header()->resizeSection(0, kFirstColumnWidth);
    // All three panes' rebuild requests lead to the same single rebuildPlan.
    connect(pane, &ListPane::rebuildRequested, this, &ListsArea::rebuildPlan);
    return pane;
}

bool ListsArea::eventFilter(QObject* watched, QEvent* event) {
    // Only tooltip events on the Summary viewport are taken; everything else goes on to QObject's
    // default handling.
    if (watched == summaryView->viewport() && event->type() == QEvent::ToolTip) {
        auto* request = static_cast<QHelpEvent*>(event);
        answerToolTip(request, cutEntryText(summaryView, request->pos()), summaryView->viewport());
        // Returning true consumes the event, so the view never shows its own tooltip from the
        // model's ToolTipRole text.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

core::CopyPlan ListsArea::planOnMovedDisk(const core::DiskMove& move) const {
    // Destinations whose movedPath is empty are dropped, so only entries on the moved disk stay in
    // this plan.
    core::Pane moved;
    for (const core::PaneEntry& entry : destinations_.pane().entries) {
        if (const QString there = move.movedPath(entry.text); !there.isEmpty())
            moved.append(there);
    }
    core::CopyPlan plan;
    // The source lists are passed as they are. The plan is built into a local, leaving plan_ and
    // both Summary views unchanged.
    core::buildCopyPlan(files_.pane(), folders_.pane(), moved, plan);
    return plan;
}

void ListsArea::rebuildPlan() {
    // The model resets inside rebuild, which already refreshes the cut note; planRebuilt follows,
    // so listeners see the new plan.
    plan_.rebuild(files_.pane(), folders_.pane(), destinations_.pane());
    Q_EMIT planRebuilt();
}

void ListsArea::clearSources() {
    // Both lists are emptied before a single rebuild, so the plan is built only once.
    files_.clear();
    folders_.clear();
    rebuildPlan();
}

void ListsArea::onClearSourceFilesClicked() {
    files_.clear();
    rebuildPlan();
}

void ListsArea::onClearDestinationsClicked() {
    destinations_.clear();
    rebuildPlan();
}

} // namespace lists
