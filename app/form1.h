#pragma once

#include "core/app_error.h"

#include <QCursor>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>

class QGroupBox;
class QProgressBar;
class QPushButton;
class QScrollArea;

namespace platform {
struct Platform;
}
namespace lists {
class AddingButtons;
class ListsArea;
} // namespace lists
namespace schedule {
class AutoCopy;
class CatchUpChoice;
class CopyOnConnect;
class SchedulePanel;
class StatusLine;
} // namespace schedule
namespace desktop {
class StartupOptions;
class TrayIcon;
class TrayArrival;
} // namespace desktop

namespace store {
class ScheduleSettings;
class SettingsStore;
} // namespace store

namespace app {

class BusyState;
class CopyRuns;
class LastRunLine;
class OnlyChangedChoice;
class HistoryButtons;
class ListsSaver;

// The main window: puts the subsystems' controls together, starts up from the settings store,
// keeps the stored lists up to date, and owns the few rules that belong to the window itself
// (minimise, pointer, help).
class Form1 : public QWidget {
    Q_OBJECT

public:
    Form1(platform::Platform& platform, store::SettingsStore& store, QWidget* parent = nullptr);
    ~Form1() override;

    // Start-up, once, before the window is first shown.
    void startUp();

    bool FormLoading() const { return formLoading_; }
    bool HiddenInTray() const { return hiddenInTray_; }
    QString HistoryLogPath() const { return historyLogPath_; }
    QString appTitle() const { return appTitle_; }
    bool isBusy() const;
    const QCursor& handCursor() const { return handCursor_; }

    // Shows the window, or with "Start in system tray" puts it straight into the tray
    // (minimised where there is no tray to bring it back from).
    void showAtStart();
    // How long a start in the tray waits for a tray to come (30 s).
    void setTrayWait(std::chrono::milliseconds wait) { trayWait_ = wait; }
    // Hides the window into the tray, with the one balloon of the run.
    void hideToTray();
    // Brings the window back from the tray, in front, with the focus.
    void bringBack();

    lists::ListsArea& lists() { return *lists_; }
    ListsSaver& listsSaver() { return *listsSaver_; }
    CopyRuns& copyRuns() { return *copyRuns_; }
    HistoryButtons& history() { return *history_; }
    lists::AddingButtons& adding() { return *adding_; }
    schedule::SchedulePanel& schedule() { return *schedule_; }
    schedule::AutoCopy& autoCopy() { return *autoCopy_; }
    desktop::StartupOptions& startupOptions() { return *startup_; }
    desktop::TrayIcon& trayIcon() { return *tray_; }
    schedule::CatchUpChoice& catchUp() { return *catchUp_; }
    schedule::StatusLine& statusLine() { return *status_; }
    LastRunLine& lastRun() { return *lastRun_; }

    void reportError(const core::AppError& error);

    // F1: the help page that comes with the program.
    void showHelp();
    void onOnlineHelpClicked();  // Help: the online help page
    void onContactClicked();     // Help: whom to ask
    void onLoadSamplesClicked(); // Load Sample/Example Files

    QGroupBox* statusFrame = nullptr; // the status line is its title
    QProgressBar* progressBar = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    // The window is out of the user's sight or attention.
    bool isAway() const;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildLayout();
    // The catch-up choice, the last-run line, and what the timer keeps between runs.
    void wireLastRun();
    // Stops a walk in progress (the window is going), and records its run as stopped.
    void stopRuns();
    // The status frame and its progress bar.
    void makeStatusLine();
    // Copying a destination when its disk comes back, with its choice.
    void makeCopyOnConnect();
    // The history, sample and help buttons.
    void makeSideButtons();
    void fitFirstSize();
    // What the window needs to show every control without scrolling.
    QSize wholeLayoutSize() const;
    void applySkin();
    void applyPointerRule();
    void restoreLists(core::Trap& trap);

    platform::Platform& platform_;
    store::SettingsStore& store_;
    std::unique_ptr<BusyState> busy_;
    lists::ListsArea* lists_ = nullptr;
    store::ScheduleSettings* scheduleSettings_ = nullptr; // what the schedule frame shows
    schedule::SchedulePanel* schedule_ = nullptr;
    schedule::AutoCopy* autoCopy_ = nullptr;
    desktop::StartupOptions* startup_ = nullptr;
    desktop::TrayIcon* tray_ = nullptr;
    desktop::TrayArrival* trayArrival_ = nullptr;
    std::chrono::milliseconds trayWait_{30000};
    bool fitWhenShown_ = false; // no place was stored: the first show fits the layout
    CopyRuns* copyRuns_ = nullptr;
    OnlyChangedChoice* onlyChanged_ = nullptr;
    HistoryButtons* history_ = nullptr;
    schedule::CatchUpChoice* catchUp_ = nullptr;
    schedule::CopyOnConnect* copyOnConnect_ = nullptr;
    schedule::StatusLine* status_ = nullptr; // owns what statusFrame and progressBar show
    LastRunLine* lastRun_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr; // the sheet in the scroll area that holds every control
    lists::AddingButtons* adding_ = nullptr;
    ListsSaver* listsSaver_ = nullptr;

    bool formLoading_ = false;
    bool hiddenInTray_ = false;
    bool closed_ = false;
    bool placed_ = false; // shown at least once, so its place and size are the user's
    QString historyLogPath_;
    QString appTitle_;
    QCursor handCursor_{Qt::PointingHandCursor};
};

} // namespace app
