#include "app/tray_menu.h"

#include "app/history_buttons.h"
#include "core/trouble_text.h"
#include "desktop/tray_icon.h"
#include "schedule/auto_copy.h"

#include <QMenu>

namespace app {

namespace {

QString autoCopyCaption(bool on) {
    return on ? QStringLiteral("Turn Off Auto Copy") : QStringLiteral("Turn On Auto Copy");
}

} // namespace

TrayMenu::TrayMenu(Wiring wiring, QObject* parent)
    : QObject(parent)
    , w_(std::move(wiring))
    , menu_(std::make_unique<QMenu>())
    , trayAlive_(&w_.tray) {
    menu_->setObjectName(QStringLiteral("TrayMenu"));
    connect(menu_->addAction(QStringLiteral("Show Replicanto")), &QAction::triggered, this,
            [this] { w_.showWindow(); });
    // A way back to the tray that needs no minimise, which some desktops never tell of.
    hide_ = menu_->addAction(QStringLiteral("Hide"));
    connect(hide_, &QAction::triggered, this, [this] { w_.hideWindow(); });
    connect(menu_.get(), &QMenu::aboutToShow, this,
            [this] { hide_->setEnabled(w_.windowShowing()); });
    menu_->addSeparator();
    copyNow_ = menu_->addAction(QStringLiteral("Copy Files Now"));
    connect(copyNow_, &QAction::triggered, this, &TrayMenu::copyNow);
    stop_ = menu_->addAction(QStringLiteral("Stop Copying"));
    stop_->setVisible(false);
    connect(stop_, &QAction::triggered, &w_.runs, &CopyRuns::stopCopying);
    toggle_ = menu_->addAction(autoCopyCaption(w_.autoCopy.isOn()));
    connect(toggle_, &QAction::triggered, &w_.autoCopy, &schedule::AutoCopy::onAutoCopyToggled);
    connect(menu_->addAction(QStringLiteral("View History Log")), &QAction::triggered, &w_.history,
            &HistoryButtons::onViewLogClicked);
    menu_->addSeparator();
    connect(menu_->addAction(QStringLiteral("Quit")), &QAction::triggered, this,
            [this] { w_.quit(); });

    connect(&w_.autoCopy, &schedule::AutoCopy::switched, this,
            [this](bool on) { toggle_->setText(autoCopyCaption(on)); });
    connect(&w_.runs, &CopyRuns::walkingChanged, this, [this](bool walking) {
        copyNow_->setEnabled(!walking);
        stop_->setVisible(walking);
    });
    connect(&w_.runs, &CopyRuns::runFinished, this, &TrayMenu::runFinished);

    // The left button brings the window back, or puts a window that is showing away; the right
    // one opens the menu, which the desktop does by itself.
    connect(&w_.tray, &desktop::TrayIcon::mouseReleased, this, [this](int button) {
        if (button != 1)
            return;
        if (w_.windowShowing())
            w_.hideWindow();
        else
            w_.showWindow();
    });
    connect(&w_.tray, &desktop::TrayIcon::noticeClicked, &w_.history,
            &HistoryButtons::onViewLogClicked);
    w_.tray.setMenu(menu_.get());
}

TrayMenu::~TrayMenu() {
    // The desktop must not keep a menu that is gone.
    if (trayAlive_)
        trayAlive_->setMenu(nullptr);
}

void TrayMenu::copyNow() {
    // From a window in view, the run the window's button starts; from one that is away, a run
    // that tells only what went wrong, by a notice.
    if (w_.windowAway())
        w_.runs.copyNowQuietly();
    else
        w_.runs.onCopyNowClicked();
}

QString TrayMenu::noticeText(const CopyRuns::RunEnd& end) {
    if (end.emptyPlan && !end.automatic)
        return QStringLiteral("No files added.");
    // A run the user stopped is no failure to be told of; lost history lines are. Which
    // destinations failed, and why, follow a line each.
    QStringList lines{core::troubleLines(end.tally, !end.stopped).join(QLatin1Char(' '))};
    if (lines.first().isEmpty())
        return {};
    if (!end.stopped)
        lines += core::troublesByDestination(end.tally);
    return lines.join(QLatin1Char('\n'));
}

void TrayMenu::runFinished(const CopyRuns::RunEnd& end) {
    // A run from the window tells by its own message; an automatic one only when the window is
    // away, as the status line says the rest.
    if (!end.quiet && !(end.automatic && w_.windowAway()))
        return;
    const QString text = noticeText(end);
    if (text.isEmpty())
        return;
    // What it tells of is old news once later runs have gone well for those destinations.
    desktop::TrayIcon::FailedRuns about;
    for (const auto& [destination, walked] : end.tally.destinations)
        if (walked.failed > 0 && !end.stopped)
            about[destination] = end.started;
    w_.tray.showNotice(text, QStringLiteral("Replicanto"), std::move(about));
}

} // namespace app
