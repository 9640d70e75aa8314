/*
 * Lets the user accept another disk at a destination folder in two ways: questions after a run,
 * one per refusal or move, and a one-item right-click menu on the destination view. Both menu and
 * questions about refusals end in accept, which passes the folder and the found disk to
 * core::acceptDisk and shows any problem it reports. The menu's text and its action each look up
 * the disk at the folder afresh through core::otherDiskAt with this user's disk memory.
 */
#include "lists/disk_acceptance.h"

#include "platform/prompts.h"

#include <QAbstractItemView>
#include <QMenu>

namespace lists {

namespace {

QString offerText(const core::DiskRefusal& r) {
    return QStringLiteral("Copy onto %1 here from now on").arg(r.found.disk.name);
}

} // namespace

DiskAcceptance::DiskAcceptance(QAbstractItemView& destinations, platform::Prompts& prompts,
                               std::function<QString()> appTitle, QObject* parent)
    : QObject(parent)
    , destinations_(destinations)
    , prompts_(prompts)
    , appTitle_(std::move(appTitle)) {
    // With a custom policy the view emits customContextMenuRequested instead of showing a menu of
    // its own; showMenu answers it.
    destinations_.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&destinations_, &QWidget::customContextMenuRequested, this, &DiskAcceptance::showMenu);
}

void DiskAcceptance::askAbout(const QList<core::DiskRefusal>& refusals) {
    for (const core::DiskRefusal& r : refusals) {
        // The found disk's name fills both %2 places; the folder's own disks are joined with " or
        // ".
        const QString question =
            QStringLiteral("Another disk is connected at %1: %2.\nIts own disk is %3.\n\n"
                           "Copy onto %2 at %1 from now on?")
                .arg(r.folder, r.found.disk.name, r.own.join(QLatin1String(" or ")));
        // Each refusal gets its own question; a no skips only that one.
        if (prompts_.askYesNo(question, appTitle_()))
            accept(r);
    }
}

void DiskAcceptance::askAboutMoved(const QList<core::DiskMove>& moves,
                                   const std::function<void(const core::DiskMove&)>& copyThere) {
    for (const core::DiskMove& m : moves) {
        const QString question =
            QStringLiteral("%1.\n\nCopy to %2 at %3 this once?").arg(m.text(), m.disk, m.nowAt);
        if (prompts_.askYesNo(question, appTitle_()))
            copyThere(m);
    }
}

QString DiskAcceptance::folderAt(int row) const {
    const QAbstractItemModel* model = destinations_.model();
    // A missing model or a row out of range (such as -1 from a point outside any entry) gives an
    // empty folder, which offerFor and acceptAt take as nothing to do.
    if (!model || row < 0 || row >= model->rowCount())
        return {};
    return model->index(row, 0).data().toString();
}

QString DiskAcceptance::offerFor(int row) const {
    const QString folder = folderAt(row);
    if (folder.trimmed().isEmpty())
        return {};
    const auto other = core::otherDiskAt(folder, core::DiskMemory::ofThisUser());
    return other ? offerText(*other) : QString();
}

void DiskAcceptance::acceptAt(int row) {
    const QString folder = folderAt(row);
    if (folder.trimmed().isEmpty())
        return;
    // Asked again at the moment of the choice: the disk may have changed since the menu opened.
    if (const auto other = core::otherDiskAt(folder, core::DiskMemory::ofThisUser()))
        accept(*other);
}

void DiskAcceptance::accept(const core::DiskRefusal& refusal) {
    // An empty string from acceptDisk means success; any other text is shown as a warning.
    if (const QString problem = core::acceptDisk(refusal.folder, refusal.found); !problem.isEmpty())
        prompts_.message(problem, appTitle_(), platform::MessageIcon::Exclamation);
}

void DiskAcceptance::showMenu(const QPoint& at) {
    // A point below the last entry gives row -1, so the offer is empty and no menu opens.
    const int row = destinations_.indexAt(at).row();
    const QString offer = offerFor(row);
    if (offer.isEmpty())
        return;
    QMenu menu(&destinations_);
    // The row is captured by value; acceptAt checks the disk again when the item is chosen.
    connect(menu.addAction(offer), &QAction::triggered, this, [this, row] { acceptAt(row); });
    // The signal's point is in viewport coordinates, so it is mapped from the viewport; exec
    // blocks until an item is chosen or the menu is dismissed.
    menu.exec(destinations_.viewport()->mapToGlobal(at));
}

} // namespace lists
