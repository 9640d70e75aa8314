/*
 * Handles the buttons that add to the lists area's panes: single files, a folder tree's files by
 * extension, list files, folders and folder trees, two help buttons, and drops. Each handler runs
 * its steps under a core::Trap named after its button, adds its entries to a PaneModel in one
 * append, and ends with rebuildPlan() so the Summary follows. Most cancels rebuild the plan as
 * well. Folder walks sit between busyBegin() and busyEnd() and get the wiring's yield and
 * reportError.
 */
#include "lists/adding_buttons.h"

#include "core/file_system.h"
#include "core/folder_walk.h"
#include "core/list_file.h"
#include "core/paths.h"
#include "lists/drops.h"
#include "lists/lists_area.h"
#include "lists/report_steps.h"
#include "platform/launcher.h"
#include "platform/prompts.h"
#include "platform/settings.h"
#include "store/keys.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QUrl>
#include <QWidget>

namespace lists {

namespace {

const QString kPickFilesTitle = QStringLiteral("Add File(s) - Hold Ctrl to select multiple files");
const QString kAllFiles = QStringLiteral("All Files (*)");
const QString kSelectFolder = QStringLiteral("Please select folder:");

// Runs a handler's steps under one trap, as "Form1.<procedure>".
core::Trap trapFor(const core::ErrorSink& sink, const QString& procedure) {
    return core::Trap(sink, QStringLiteral("Form1"), procedure);
}

} // namespace

AddingButtons::AddingButtons(QWidget* window, Wiring wiring)
    : QObject(window)
    , w_(std::move(wiring)) {
    ListsArea& l = w_.lists;
    // Each button is paired with its handler so that one loop connects them all; a new button
    // needs a new row here.
    const std::pair<QPushButton*, void (AddingButtons::*)()> handlers[] = {
        {l.addFilesButton, &AddingButtons::onAddFilesClicked},
        {l.addFolderFilesButton, &AddingButtons::onAddFolderFilesClicked},
        {l.loadSourceListButton, &AddingButtons::onLoadSourceListClicked},
        {l.loadDestinationListButton, &AddingButtons::onLoadDestinationListClicked},
        {l.addSourceFoldersButton, &AddingButtons::onAddSourceFoldersClicked},
        {l.addSourceSubfoldersButton, &AddingButtons::onAddSourceSubfoldersClicked},
        {l.addDestinationsButton, &AddingButtons::onAddDestinationsClicked},
        {l.addDestinationSubfoldersButton, &AddingButtons::onAddDestinationSubfoldersClicked},
        {l.listFileHelpButton, &AddingButtons::onListFileHelpClicked},
        {l.sourceFoldersHelpButton, &AddingButtons::onSourceFoldersHelpClicked},
    };
    for (const auto& [b, handler] : handlers)
        connect(b, &QPushButton::clicked, this, handler);
}

void AddingButtons::badPath(const QString& path) {
    w_.prompts.message(path + QStringLiteral("\n\nwas not added because it has bad characters in "
                                             "the filename."),
                       w_.appTitle());
}

QString AddingButtons::browse() {
    QString folder = w_.prompts.browseFolder(
        kSelectFolder, store::readText(w_.settings, store::key::kLastFolderDot).text);
    // The plan is rebuilt here on a cancel, so callers only test for an empty result and return.
    if (folder.isEmpty())
        w_.lists.rebuildPlan(); // cancelled: nothing added, the plan rebuilt
    return folder;
}

void AddingButtons::onAddFilesClicked() {
    core::Trap trap = trapFor(w_.reportError, QStringLiteral("PushButton1_Click"));
    const QStringList picked = w_.prompts.openFiles(kPickFilesTitle, {}, kAllFiles);
    if (picked.isEmpty())
        return; // cancelled: the plan stays as it is
    QList<core::PaneEntry> added;
    for (const QString& path : picked) {
        // Several files come as folder + name and are normalised; a single one is taken as is.
        const QString entry = picked.size() == 1 ? path : core::NormalizePath(path);
        // A bad name is told in a message of its own and skipped; the other picked files are still
        // added.
        if (core::IsBadPath(entry))
            badPath(entry);
        else
            added.append({entry, core::kIsFile});
    }
    // One append for all the picked files, each marked kIsFile.
    w_.lists.files().append(added);
    w_.lists.rebuildPlan();
}

void AddingButtons::onAddFolderFilesClicked() {
    core::Trap trap = trapFor(w_.reportError, QStringLiteral("PushButton4_Click"));
    const std::optional<QString> answer = w_.prompts.input(
        QStringLiteral("Enter file extension to load:\n\n(* for all files, txt for all txt "
                       "files, doc for all doc files, etc.)"),
        w_.appTitle(), store::readText(w_.settings, store::key::kExtension).text);
    // Both a cancelled prompt and an empty answer add nothing, but the plan is still rebuilt.
    if (!answer || answer->isEmpty()) {
        w_.lists.rebuildPlan();
        return;
    }
    // The extension is stored before the folder is asked for, so it is kept even when the folder
    // dialog is cancelled.
    trap.run(kAddFolderFilesSteps[AddFolderFilesStep::StoreExtension],
             [&] { store::writeText(w_.settings, store::key::kExtension, *answer); });
    const QString folder = w_.prompts.browseFolder(
        kSelectFolder, store::readText(w_.settings, store::key::kLastFolder).text);
    if (folder.isEmpty()) {
        w_.lists.rebuildPlan();
        return;
    }
    trap.run(kAddFolderFilesSteps[AddFolderFilesStep::StoreFolder],
             [&] { store::writeText(w_.settings, store::key::kLastFolder, folder); });
    w_.busyBegin();
    trap.run(kAddFolderFilesSteps[AddFolderFilesStep::AddFiles], [&] {
        QList<core::PaneEntry> added;
        // The pattern is "*." and the answer: "txt" gives "*.txt" and "*" gives "*.*". Entries
        // found here carry no kind, unlike those from Add Files.
        for (const QString& file :
             core::filesInTree(folder, QStringLiteral("*.") + *answer, {w_.yield, w_.reportError}))
            added.append({file, {}});
        w_.lists.files().append(added);
    });
    // trap.run answers whether its step went through, so a failed walk comes back here and
    // busyEnd() still pairs with busyBegin().
    w_.busyEnd();
    w_.lists.rebuildPlan();
}

void AddingButtons::addListFile(PaneModel& pane, const QString& path, const QString& kind) {
    // A missing list file is told and nothing is appended; readListFile is only reached for a path
    // that exists.
    if (!core::PathExists(path)) {
        w_.prompts.message(QStringLiteral("File not found"), w_.appTitle());
        return;
    }
    QList<core::PaneEntry> added;
    // Each entry taken from the list file becomes one entry of the given kind.
    for (const QString& line : core::listFileEntries(core::readListFile(path), path))
        added.append({line, kind});
    pane.append(added);
}

void AddingButtons::loadListFiles(const QString& procedure, PaneModel& pane, const QString& kind) {
    core::Trap trap = trapFor(w_.reportError, procedure);
    // A cancelled dialog loads nothing.
    const QStringList picked = w_.prompts.openFiles(kPickFilesTitle, {}, kAllFiles);
    // Each chosen list file is read in a step of its own under the same trap.
    for (const QString& chosen : picked) {
        const QString path = picked.size() == 1 ? chosen : core::NormalizePath(chosen);
        // IsBadPath holds for a path that names nothing as well; such a list file goes on to
        // addListFile, which says "File not found". The bad-path message stays for a path the
        // file system cannot be asked about, whose name does not survive the trip to its bytes.
        const bool missing =
            !core::PathExists(path) && QFile::decodeName(QFile::encodeName(path)) == path;
        // For example, a list file that does not exist and whose name encodes without loss goes to
        // addListFile and gets "File not found"; a bad name that changes when encoded gets the
        // bad-path message instead.
        if (core::IsBadPath(path) && !missing)
            badPath(path);
        else
            trap.run(kLoadListSteps[LoadListStep::ReadListFile],
                     [&] { addListFile(pane, path, kind); });
    }
    // Rebuilt even when the dialog was cancelled and nothing was loaded.
    w_.lists.rebuildPlan();
}

void AddingButtons::onLoadSourceListClicked() {
    // Entries from a source list are marked kIsFile, the same as files added one by one.
    loadListFiles(QStringLiteral("PushButton8_Click"), w_.lists.files(), core::kIsFile);
}

void AddingButtons::onLoadDestinationListClicked() {
    // Nothing reads a kind of a destination, so its entries carry none.
    loadListFiles(QStringLiteral("PushButton10_Click"), w_.lists.destinations(), {});
}

void AddingButtons::addFolder(const QString& procedure, PaneModel& pane, const QString& kind) {
    core::Trap trap = trapFor(w_.reportError, procedure);
    const QString folder = browse();
    if (folder.isEmpty())
        return;
    w_.busyBegin();
    // A single entry: the folder joined with an empty name, then normalised.
    pane.append({{core::NormalizePath(core::joinPath(folder, {})), kind}});
    w_.busyEnd();
    w_.lists.rebuildPlan();
}

void AddingButtons::addFolderTree(const QString& procedure, PaneModel& pane, const QString& kind) {
    core::Trap trap = trapFor(w_.reportError, procedure);
    const QString folder = browse();
    if (folder.isEmpty())
        return;
    w_.busyBegin();
    trap.run(kAddSubfoldersSteps[AddSubfoldersStep::AddTree], [&] {
        const QChar sep = core::separatorOf();
        // folders[0] is the chosen folder ending in the separator, the form appendSubfolders is
        // given to work from.
        QStringList folders{folder.endsWith(sep) ? folder : folder + sep};
        const QString entry =
            folder.endsWith(sep) ? core::NormalizePath(folder) : core::NormalizePath(folder) + sep;
        core::appendSubfolders(folders, true, {w_.yield, w_.reportError});
        QList<core::PaneEntry> added{{entry, kind}};
        // The count starts at 1 because folders[0] is already in the list as the normalised entry.
        for (qsizetype i = 1; i < folders.size(); ++i)
            added.append({folders[i], kind});
        pane.append(added);
    });
    w_.busyEnd();
    w_.lists.rebuildPlan();
}

void AddingButtons::onAddSourceFoldersClicked() {
    // Source folders are marked kIsFolder; destinations added by the same two dialogs carry no
    // kind.
    addFolder(QStringLiteral("PushButton15_Click"), w_.lists.folders(), core::kIsFolder);
}

void AddingButtons::onAddDestinationsClicked() {
    addFolder(QStringLiteral("PushButton3_Click"), w_.lists.destinations(), {});
}

void AddingButtons::onAddSourceSubfoldersClicked() {
    addFolderTree(QStringLiteral("PushButton21_Click"), w_.lists.folders(), core::kIsFolder);
}

void AddingButtons::onAddDestinationSubfoldersClicked() {
    addFolderTree(QStringLiteral("PushButton5_Click"), w_.lists.destinations(), {});
}

void AddingButtons::onListFileHelpClicked() {
    w_.prompts.message(
        QStringLiteral("The *contents* of your text files should look like this:\n\n"
                       "/home/user/test/peter.jpg\n/home/user/test/peter.avi\n"
                       "/home/user/test/report.xls\n\n"
                       "They should not look like this, for example:\n\n"
                       "peter.jpg\npeter.avi\nreport.xls\n\n"
                       "Make sure each file is separated by an enter (carriage return). Open the "
                       "text file in a text editor to confirm this."),
        w_.appTitle());
    if (!w_.prompts.askYesNo(QStringLiteral("Would you like to view a sample file?"),
                             w_.appTitle()))
        return;
    // The sample is looked for under the program's folder, not the working directory.
    const QUrl sample = QUrl::fromLocalFile(
        QDir(w_.programFolder).filePath(QStringLiteral("Question Mark Button/sample.txt")));
    // The callback keeps its own copies of the URL and the title taken now, and refers to the
    // prompts only through a reference into the wiring.
    w_.launcher.open(sample, [&prompts = w_.prompts, sample, title = w_.appTitle()] {
        prompts.message(platform::notOpenedText(sample, QStringLiteral("The example list")), title);
    });
}

void AddingButtons::onSourceFoldersHelpClicked() {
    w_.prompts.message(QStringLiteral("You can leave Source Folder(s) empty if you have some "
                                      "files added in the Source File(s) list above."),
                       w_.appTitle());
}

void AddingButtons::dropOn(PaneModel& pane, const QStringList& paths) {
    // Drops go through entriesForDrop with the same yield and reportError as the folder walks,
    // without a trap or the busy state.
    pane.append(entriesForDrop(paths, {w_.yield, w_.reportError}));
    // The Summary shows at once what the next run will copy.
    w_.lists.rebuildPlan();
}

} // namespace lists
