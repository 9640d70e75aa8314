#pragma once

#include "app/copy_runs.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QAction;
class QMenu;

namespace desktop {
class TrayIcon;
}
namespace schedule {
class AutoCopy;
}

namespace app {

class HistoryButtons;

// What the tray icon offers besides bringing the window back: its menu (the window's main
// actions, for a window that waits hidden) and the notices of runs that went wrong while nobody
// was looking at the window.
class TrayMenu : public QObject {
    Q_OBJECT

public:
    struct Wiring {
        desktop::TrayIcon& tray;
        CopyRuns& runs;
        schedule::AutoCopy& autoCopy;
        HistoryButtons& history;
        std::function<void()> showWindow; // in front, with the focus
        std::function<void()> hideWindow; // into the tray
        std::function<void()> quit;       // the window's close: the lists are saved
        // The window is on the screen, not minimised.
        std::function<bool()> windowShowing;
        // The window is out of the user's sight or attention.
        std::function<bool()> windowAway;
    };

    explicit TrayMenu(Wiring wiring, QObject* parent = nullptr);
    ~TrayMenu() override;

    QMenu& menu() { return *menu_; }

    // What the notice of a finished run says; empty when it went well. A run the user stopped
    // is not said to have failed for the copy that the stop cut short.
    static QString noticeText(const CopyRuns::RunEnd& end);

private:
    void copyNow();
    void runFinished(const CopyRuns::RunEnd& end);

    Wiring w_;
    std::unique_ptr<QMenu> menu_;
    QPointer<desktop::TrayIcon> trayAlive_; // the window may take the icon down first
    QAction* copyNow_ = nullptr;
    QAction* stop_ = nullptr;
    QAction* toggle_ = nullptr;
    QAction* hide_ = nullptr;
};

} // namespace app
