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
    explained->setParent(pair);
    help->setParent(pair);
    const QFontMetrics metrics(help->font());
    help->setFixedWidth(metrics.horizontalAdvance(help->text()) + 2 * metrics.height());
    layout->addWidget(explained, 1);
    layout->addWidget(help);
    return pair;
}

// A pane over its buttons, two to a row where the width allows, else one.
QWidget* box(QWidget* window, QWidget* pane, const QList<QWidget*>& buttons) {
    auto* w = new QWidget(window);
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    pane->setParent(w);
    layout->addWidget(pane, 1);
    auto* rows = new ButtonRows(2);
    for (QWidget* b : buttons) {
        b->setParent(w);
        rows->addWidget(b);
    }
    layout->addLayout(rows);
    return w;
}

} // namespace

ListsArea::ListsArea(QWidget* window, std::function<bool()> busy, const QCursor& dragCursor)
    : QObject(window)
    , files_(QStringLiteral("1. Source File(s):"), true)
    , folders_(QStringLiteral("1. Source Folder(s):"), true)
    , destinations_(QStringLiteral("2. Destination Folder(s):"), false)
    , busy_(std::move(busy)) {
    ListView1 = makePane(window, QStringLiteral("ListView1"), &files_,
                         {true, Rebuild::Always, true, true, Rebuild::WhenRemoved});
    ListView1->setToolTip(QStringLiteral("Drag and drop files here. Double-click item to remove "
                                         "it. Move | line to right and out of window to reveal "
                                         "full names."));
    ListView1->enableMoving(dragCursor);
    ListView5 = makePane(window, QStringLiteral("ListView5"), &folders_,
                         {true, Rebuild::Always, true, true, Rebuild::Always});
    ListView2 = makePane(window, QStringLiteral("ListView2"), &destinations_,
                         {true, Rebuild::Always, true, false, Rebuild::Always});

    ListView3 = new ListPane({true, Rebuild::Never, false, true, Rebuild::Never}, window);
    ListView3->setObjectName(QStringLiteral("ListView3"));
    ListView3->setModel(&plan_);
    ListView3->setBusyTest(busy_);
    ListView3->setRemoveRow([this](int row) { plan_.removeAt(row); });
    ListView3->header()->resizeSection(0, kFirstColumnWidth);
    ListView3->header()->resizeSection(1, kKindColumnWidth);
    ListView3->hide();

    Frame4 = new QGroupBox(QStringLiteral("Summary"), window);
    Frame4->setObjectName(QStringLiteral("Frame4"));
    Text4 = new QListView(Frame4);
    Text4->setObjectName(QStringLiteral("Text4"));
    Text4->setModel(&plan_);
    Text4->setModelColumn(0);
    Text4->setUniformItemSizes(true);
    Text4->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Text4->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // A few lines of the plan at the smallest, and its scroll bar for the long ones.
    Text4->setMinimumHeight(3 * entryHeight(Text4) +
                            Text4->horizontalScrollBar()->sizeHint().height() +
                            2 * Text4->frameWidth());
    Text4->viewport()->installEventFilter(this);
    Label4 = new QLabel(Frame4);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->hide();
    auto* summaryLayout = new QVBoxLayout(Frame4);
    summaryLayout->addWidget(Text4);
    summaryLayout->addWidget(Label4);
    // The views take the first million entries of a longer plan; the line under them says how
    // many there are, so nobody mistakes the list's end for the plan's.
    auto showCount = [this] {
        Label4->setText(plan_.shownNote());
        Label4->setVisible(plan_.isCut());
    };
    connect(&plan_, &QAbstractItemModel::modelReset, this, showCount);
    connect(&plan_, &QAbstractItemModel::rowsRemoved, this, showCount);
    connect(&plan_, &QAbstractItemModel::rowsInserted, this, showCount);

    auto* clearFiles = button(window, "PushButton6", QStringLiteral("Clear List"));
    auto* clearDestinations = button(window, "PushButton7", QStringLiteral("Clear List"));
    connect(clearFiles, &QPushButton::clicked, this, &ListsArea::PushButton6_Click);
    connect(clearDestinations, &QPushButton::clicked, this, &ListsArea::PushButton7_Click);

    PushButton1 = button(window, "PushButton1", QStringLiteral("Add File(s)"));
    PushButton4 = button(window, "PushButton4", QStringLiteral("Add All Files In Folder"));
    PushButton8 = button(window, "PushButton8", QStringLiteral("Load List Of Files"));
    PushButton18 = button(window, "PushButton18", QStringLiteral("<-?"));
    PushButton15 = button(window, "PushButton15", QStringLiteral("Add Folder(s)"));
    PushButton21 = button(window, "PushButton21", QStringLiteral("Add All Subfolders In Folder"));
    PushButton19 = button(window, "PushButton19", QStringLiteral("?"));
    PushButton3 = button(window, "PushButton3", QStringLiteral("Add Folder(s)"));
    PushButton5 = button(window, "PushButton5", QStringLiteral("Add All Subfolders In Folder"));
    PushButton10 = button(window, "PushButton10", QStringLiteral("Load List Of Files"));
    sourceFilesBox =
        box(window, ListView1,
            {PushButton1, PushButton4, withHelp(window, PushButton8, PushButton18), clearFiles});
    sourceFoldersBox =
        box(window, ListView5, {PushButton15, withHelp(window, PushButton21, PushButton19)});
    destinationsBox =
        box(window, ListView2, {PushButton3, PushButton5, PushButton10, clearDestinations});
}

ListPane* ListsArea::makePane(QWidget* window, const QString& name, PaneModel* model,
                              RemovalRules rules) {
    auto* pane = new ListPane(rules, window);
    pane->setObjectName(name);
    pane->setModel(model);
    pane->setBusyTest(busy_);
    pane->header()->resizeSection(0, kFirstColumnWidth);
    if (model->hasKindColumn())
        pane->header()->resizeSection(1, kKindColumnWidth);
    connect(pane, &ListPane::rebuildRequested, this, &ListsArea::CorrelateListviewsWrapper);
    return pane;
}

bool ListsArea::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Text4->viewport() && event->type() == QEvent::ToolTip) {
        auto* request = static_cast<QHelpEvent*>(event);
        answerToolTip(request, cutEntryText(Text4, request->pos()), Text4->viewport());
        return true;
    }
    return QObject::eventFilter(watched, event);
}

core::CopyPlan ListsArea::planOnMovedDisk(const core::DiskMove& move) const {
    core::Pane moved;
    for (const core::PaneEntry& entry : destinations_.pane().entries) {
        if (const QString there = move.movedPath(entry.text); !there.isEmpty())
            moved.append(there);
    }
    core::CopyPlan plan;
    core::CorrelateListviewsWrapper(files_.pane(), folders_.pane(), moved, plan);
    return plan;
}

void ListsArea::CorrelateListviewsWrapper() {
    plan_.rebuild(files_.pane(), folders_.pane(), destinations_.pane());
    Q_EMIT planRebuilt();
}

void ListsArea::clearSources() {
    files_.clear();
    folders_.clear();
    CorrelateListviewsWrapper();
}

void ListsArea::PushButton6_Click() {
    files_.clear();
    CorrelateListviewsWrapper();
}

void ListsArea::PushButton7_Click() {
    destinations_.clear();
    CorrelateListviewsWrapper();
}

} // namespace lists
