#pragma once

#include "core/destination_disks.h"

#include "lists/list_pane.h"
#include "lists/pane_model.h"
#include "lists/plan_model.h"

#include <QObject>

class QGroupBox;
class QLabel;
class QListView;
class QPushButton;
class QWidget;

namespace lists {

// The three input lists, their buttons, and the Summary (as a hidden pane and as the visible
// text view), with the removal gestures and the plan rebuilds that follow them.
class ListsArea : public QObject {
    Q_OBJECT

public:
    ListsArea(QWidget* window, std::function<bool()> busy, const QCursor& dragCursor);

    PaneModel& files() { return files_; }
    PaneModel& folders() { return folders_; }
    PaneModel& destinations() { return destinations_; }
    const core::CopyPlan& plan() const { return plan_.plan(); }

    ListPane* ListView1 = nullptr; // Source File(s)
    ListPane* ListView5 = nullptr; // Source Folder(s)
    ListPane* ListView2 = nullptr; // Destination Folder(s)
    ListPane* ListView3 = nullptr; // Summary, kept out of sight
    QGroupBox* Frame4 = nullptr;   // "Summary"
    QListView* Text4 = nullptr;    // the plan as text
    QLabel* Label4 = nullptr;      // under Text4, only while it shows part of a very long plan

    // The adding buttons under the panes, whose clicks AddingButtons handles.
    QPushButton* PushButton1 = nullptr;  // Add File(s)
    QPushButton* PushButton4 = nullptr;  // Add All Files In Folder
    QPushButton* PushButton8 = nullptr;  // Load List Of Files, into Source File(s)
    QPushButton* PushButton18 = nullptr; // <-?, about list files
    QPushButton* PushButton15 = nullptr; // Add Folder(s), into Source Folder(s)
    QPushButton* PushButton21 = nullptr; // Add All Subfolders In Folder, into Source Folder(s)
    QPushButton* PushButton19 = nullptr; // ?, about sub-folders
    QPushButton* PushButton3 = nullptr;  // Add Folder(s), into Destination Folder(s)
    QPushButton* PushButton5 = nullptr;  // Add All Subfolders In Folder, into destinations
    QPushButton* PushButton10 = nullptr; // Load List Of Files, into Destination Folder(s)

    // The panes with their buttons, for the window's layout.
    QWidget* sourceFilesBox = nullptr;
    QWidget* sourceFoldersBox = nullptr;
    QWidget* destinationsBox = nullptr;

    // Rebuilds the plan from the three lists.
    void CorrelateListviewsWrapper();
    // The plan of the destinations on `move`'s disk, each at the place that disk is mounted
    // now: for a copy there this once, the lists staying as they are.
    core::CopyPlan planOnMovedDisk(const core::DiskMove& move) const;
    // Empties both source lists and rebuilds the plan.
    void clearSources();
    // The whole Summary text, one line per entry (cut short, with a last line saying so, when
    // it would run to hundreds of megabytes).
    QString summaryText() const { return plan_.plan().toText(); }

    void PushButton6_Click(); // Clear List under Source File(s)
    void PushButton7_Click(); // Clear List under Destination Folder(s)

Q_SIGNALS:
    void planRebuilt();

protected:
    // Text4 shows a tooltip only for a line it shows cut.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ListPane* makePane(QWidget* window, const QString& name, PaneModel* model, RemovalRules rules);

    PaneModel files_;
    PaneModel folders_;
    PaneModel destinations_;
    PlanModel plan_;
    std::function<bool()> busy_;
};

} // namespace lists
