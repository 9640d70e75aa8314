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

    ListPane* sourceFilesList = nullptr;   // Source File(s)
    ListPane* sourceFoldersList = nullptr; // Source Folder(s)
    ListPane* destinationsList = nullptr;  // Destination Folder(s)
    ListPane* hiddenSummaryList = nullptr; // the Summary as a pane, kept out of sight
    QGroupBox* summaryBox = nullptr;       // "Summary"
    QListView* summaryView = nullptr;      // the plan as text
    // Under summaryView, only while it shows part of a very long plan.
    QLabel* summaryCutNote = nullptr;

    // The adding buttons under the panes, whose clicks AddingButtons handles. Under Source
    // File(s): Add File(s), Add All Files In Folder, Load List Of Files and "<-?" (how a list
    // file looks).
    QPushButton* addFilesButton = nullptr;
    QPushButton* addFolderFilesButton = nullptr;
    QPushButton* loadSourceListButton = nullptr;
    QPushButton* listFileHelpButton = nullptr;
    // Under Source Folder(s): Add Folder(s), Add All Subfolders In Folder and "?" (the list may
    // stay empty).
    QPushButton* addSourceFoldersButton = nullptr;
    QPushButton* addSourceSubfoldersButton = nullptr;
    QPushButton* sourceFoldersHelpButton = nullptr;
    // Under Destination Folder(s): Add Folder(s), Add All Subfolders In Folder, Load List Of
    // Files.
    QPushButton* addDestinationsButton = nullptr;
    QPushButton* addDestinationSubfoldersButton = nullptr;
    QPushButton* loadDestinationListButton = nullptr;

    // The panes with their buttons, for the window's layout.
    QWidget* sourceFilesBox = nullptr;
    QWidget* sourceFoldersBox = nullptr;
    QWidget* destinationsBox = nullptr;

    // Rebuilds the plan from the three lists.
    void rebuildPlan();
    // The plan of the destinations on `move`'s disk, each at the place that disk is mounted
    // now: for a copy there this once, the lists staying as they are.
    core::CopyPlan planOnMovedDisk(const core::DiskMove& move) const;
    // Empties both source lists and rebuilds the plan.
    void clearSources();
    // The whole Summary text, one line per entry (cut short, with a last line saying so, when
    // it would run to hundreds of megabytes).
    QString summaryText() const { return plan_.plan().toText(); }

    void onClearSourceFilesClicked();  // Clear List under Source File(s)
    void onClearDestinationsClicked(); // Clear List under Destination Folder(s)

Q_SIGNALS:
    void planRebuilt();

protected:
    // summaryView shows a tooltip only for a line it shows cut.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ListPane* makePane(QWidget* window, const QString& name, PaneModel* model, RemovalRules rules);
    // The Summary: the pane out of sight, and the box with the plan as text.
    void makeSummary(QWidget* window);

    PaneModel files_;
    PaneModel folders_;
    PaneModel destinations_;
    PlanModel plan_;
    std::function<bool()> busy_;
};

} // namespace lists
