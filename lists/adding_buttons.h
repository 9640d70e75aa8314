#pragma once

#include "core/app_error.h"

#include <QObject>

#include <functional>

class QWidget;

namespace platform {
class Launcher;
class Prompts;
class Settings;
} // namespace platform

namespace lists {

class ListsArea;
class PaneModel;

// Everything that adds entries by button: files, all files of a folder tree, list files,
// folders, folder trees, and the two small help buttons beside them.
class AddingButtons : public QObject {
    Q_OBJECT

public:
    struct Wiring {
        ListsArea& lists;
        platform::Prompts& prompts;
        platform::Launcher& launcher;
        platform::Settings& settings;
        QString programFolder;
        std::function<QString()> appTitle;
        std::function<void()> busyBegin;
        std::function<void()> busyEnd;
        std::function<void()> yield; // lets the window work during long walks
        core::ErrorSink reportError;
    };

    AddingButtons(QWidget* window, Wiring wiring);

    // Source File(s): Add File(s), Add All Files In Folder, Load List Of Files.
    void onAddFilesClicked();
    void onAddFolderFilesClicked();
    void onLoadSourceListClicked();
    // Source Folder(s) and Destination Folder(s): Add Folder(s), Add All Subfolders In Folder.
    void onAddSourceFoldersClicked();
    void onAddSourceSubfoldersClicked();
    void onAddDestinationsClicked();
    void onAddDestinationSubfoldersClicked();
    // Destination Folder(s): Load List Of Files.
    void onLoadDestinationListClicked();
    void onListFileHelpClicked();      // how a list file looks
    void onSourceFoldersHelpClicked(); // Source Folder(s) may stay empty

    // Adds every line of a list file to the pane; "File not found" when there is none. Only a
    // regular file is read: anything else (a pipe, a device) fails with a report of what it is.
    void addListFile(PaneModel& pane, const QString& path, const QString& kind);
    // Adds the files a drop brings to the pane and rebuilds the plan.
    void dropOn(PaneModel& pane, const QStringList& paths);

private:
    void badPath(const QString& path);
    void loadListFiles(const QString& procedure, PaneModel& pane, const QString& kind);
    void addFolder(const QString& procedure, PaneModel& pane, const QString& kind);
    void addFolderTree(const QString& procedure, PaneModel& pane, const QString& kind);
    QString browse();

    Wiring w_;
};

} // namespace lists
