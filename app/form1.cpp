#include "app/form1.h"

#include "app/busy_state.h"
#include "app/copy_runs.h"
#include "app/error_report.h"
#include "app/help_page.h"
#include "app/history_buttons.h"
#include "app/keyboard_access.h"
#include "app/last_run_line.h"
#include "app/lists_saver.h"
#include "app/only_changed_choice.h"
#include "app/samples.h"
#include "app/status_frame.h"
#include "app/tray_menu.h"
#include "app/window_place.h"
#include "core/app_identity.h"
#include "core/file_system.h"
#include "core/history_log.h"
#include "desktop/c_sys_tray.h"
#include "desktop/startup_options.h"
#include "desktop/tray_arrival.h"
#include "lists/adding_buttons.h"
#include "lists/disk_acceptance.h"
#include "lists/lists_area.h"
#include "platform/launcher.h"
#include "platform/platform.h"
#include "platform/power.h"
#include "platform/prompts.h"
#include "platform/random_draw.h"
#include "platform/tray_backend.h"
#include "schedule/auto_copy.h"
#include "schedule/catch_up_choice.h"
#include "schedule/copy_on_connect.h"
#include "schedule/schedule_panel.h"
#include "schedule/status_line.h"
#include "store/schedule_settings.h"
#include "store/settings_store.h"
#include "store/window_state.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QUrl>
#include <QWindow>

namespace app {

namespace {

QPushButton* button(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

// Lets the window handle what is waiting, a few times a second, during a long walk.
void yieldNowAndThen() {
    static QElapsedTimer since;
    if (!since.isValid() || since.elapsed() >= 50) {
        QCoreApplication::processEvents();
        since.restart();
    }
}

// A pointer from a cursor or icon file beside the program, or `fallback` without one. A cursor
// file names the pixel that points (in its first entry, which is the image Qt reads); an icon
// points with its centre.
QCursor cursorFromFile(const QString& path, Qt::CursorShape fallback) {
    if (!core::PathExists(path))
        return QCursor(fallback);
    const QPixmap image(path);
    if (image.isNull())
        return QCursor(fallback);
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        QDataStream in(&file);
        in.setByteOrder(QDataStream::LittleEndian);
        quint16 reserved = 1, type = 0, count = 0, hotX = 0, hotY = 0;
        quint8 width = 0, height = 0, colours = 0, unused = 0;
        in >> reserved >> type >> count >> width >> height >> colours >> unused >> hotX >> hotY;
        if (in.status() == QDataStream::Ok && reserved == 0 && type == 2 && count >= 1)
            return QCursor(image, hotX, hotY);
    }
    return QCursor(image);
}

} // namespace

Form1::Form1(platform::Platform& platform, store::SettingsStore& store, QWidget* parent)
    : QWidget(parent)
    , platform_(platform)
    , store_(store)
    , busy_(std::make_unique<BusyState>()) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(core::kProductName);
    appTitle_ = core::SetAppTitle();

    const auto reporter = [this](const core::AppError& e) {
        reportError(e);
    };
    lists_ = new lists::ListsArea(
        this, [this] { return isBusy(); },
        cursorFromFile(QDir(platform_.programFolder).filePath(QStringLiteral("drag.ico")),
                       Qt::ClosedHandCursor));
    scheduleSettings_ = new store::ScheduleSettings(store_, this);
    schedule_ =
        new schedule::SchedulePanel(this, {*scheduleSettings_, platform_.prompts, platform_.clock,
                                           [this] { return appTitle_; }, reporter});
    startup_ = new desktop::StartupOptions(
        this, {store_, platform_.autostart, platform_.prompts, platform_.programPath,
               [this] { return formLoading_; }, [this] { return appTitle_; }, reporter});
    tray_ = new desktop::cSysTray(platform_.tray, platform_.notices, this);
    trayArrival_ = new desktop::TrayArrival(platform_.tray, this);
    // A tray host that goes away would leave a window hidden in it out of reach.
    connect(&platform_.tray, &platform::TrayBackend::availabilityChanged, this, [this](bool on) {
        if (!on && hiddenInTray_) {
            hiddenInTray_ = false;
            showMinimized();
        }
    });

    makeStatusLine();

    auto* copyNow = button(this, "PushButton12", QStringLiteral("Copy Files Now (Test)"));
    copyRuns_ = new CopyRuns(
        platform_, *busy_,
        {*status_, copyNow, [this]() -> const core::CopyPlan& { return lists_->plan(); },
         [this] { return historyLogPath_; }, [this] { return appTitle_; }, reporter},
        this);
    connect(copyNow, &QPushButton::clicked, copyRuns_, &CopyRuns::PushButton12_Click);
    onlyChanged_ = new OnlyChangedChoice(this, store_, reporter);
    copyRuns_->setOnlyChanged([this] { return onlyChanged_->isOn(); });
    makeCopyOnConnect();
    autoCopy_ = new schedule::AutoCopy(
        {*schedule_, *status_, *scheduleSettings_, platform_.clock,
         [this](std::function<void()> done) { copyRuns_->DoCopy(std::move(done)); }, reporter},
        this);

    history_ = new HistoryButtons(platform_,
                                  {[this] { return historyLogPath_; }, [this] { return appTitle_; },
                                   [this] { lists_->clearSources(); }, reporter},
                                  this);
    makeSideButtons();
    adding_ = new lists::AddingButtons(
        this, {*lists_, platform_.prompts, platform_.launcher, store_, platform_.programFolder,
               [this] { return appTitle_; }, [this] { busy_->begin(); }, [this] { busy_->end(); },
               yieldNowAndThen, reporter});
    lists_->ListView1->setDropHandler(
        [this](const QStringList& paths) { adding_->dropOn(lists_->files(), paths); });
    lists_->ListView5->setDropHandler(
        [this](const QStringList& paths) { adding_->dropOn(lists_->folders(), paths); });
    listsSaver_ = new ListsSaver(
        {store_, lists_->files(), lists_->folders(), lists_->destinations(), reporter}, this);
    // The icon's clicks, its menu and its notices.
    new TrayMenu({*tray_, *copyRuns_, *autoCopy_, *history_, [this] { bringBack(); },
                  [this] { hideToTray(); }, [this] { close(); },
                  [this] { return isVisible() && !isMinimized(); },
                  [this] {
                      return isAway();
                  }},
                 this);

    buildLayout();
    wireLastRun();
    // Tab order, mnemonics, names for screen readers, F1, Ctrl+Q.
    new KeyboardAccess(this, [this] { showHelp(); });
}

void Form1::makeStatusLine() {
    Frame2 = new StatusFrame(QStringLiteral("Auto Copy is Off."), this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    ProgressBar1 = new QProgressBar(Frame2);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setTextVisible(true);
    ProgressBar1->setFormat(QStringLiteral("Progress Bar"));
    ProgressBar1->setValue(0);
    status_ = new schedule::StatusLine(Frame2, ProgressBar1, this);
}

void Form1::makeCopyOnConnect() {
    schedule::CopyOnConnect::Wiring w{
        store_,
        [this](const core::AppError& e) { reportError(e); },
        [this] {
            QStringList folders;
            for (const core::PaneEntry& e : lists_->destinations().pane().entries)
                folders << e.text;
            return folders;
        },
        [this](const QString& destination, const schedule::CopyOnConnect::Done& done) {
            core::Pane only;
            only.append(destination);
            core::CopyPlan plan;
            core::CorrelateListviewsWrapper(lists_->files().pane(), lists_->folders().pane(), only,
                                            plan);
            return copyRuns_->copyInBackground(
                plan, [done](const CopyRuns::RunEnd& end) { done(end.tally, end.stopped); });
        },
        [this](const QString& text) { tray_->ShowNotice(text, core::kProductName); },
        [this](const QString& destination) {
            return lastRun_->behindLines(destination);
        }};
    copyOnConnect_ = new schedule::CopyOnConnect(this, std::move(w));
}

void Form1::makeSideButtons() {
    connect(button(this, "PushButton2", QStringLiteral("View History Log")), &QPushButton::clicked,
            history_, &HistoryButtons::PushButton2_Click);
    connect(button(this, "PushButton9", QStringLiteral("Copy History To Clipboard")),
            &QPushButton::clicked, history_, &HistoryButtons::PushButton9_Click);
    connect(button(this, "PushButton17", QStringLiteral("Clear History Log")),
            &QPushButton::clicked, history_, &HistoryButtons::PushButton17_Click);
    connect(button(this, "PushButton14", QStringLiteral("Load Sample/Example Files")),
            &QPushButton::clicked, this, &Form1::PushButton14_Click);
    connect(button(this, "PushButton11", QStringLiteral("Help")), &QPushButton::clicked, this,
            &Form1::PushButton11_Click);
    connect(button(this, "PushButton16", QStringLiteral("Help")), &QPushButton::clicked, this,
            &Form1::PushButton16_Click);
}

void Form1::wireLastRun() {
    catchUp_ = new schedule::CatchUpChoice(schedule_->frame, *scheduleSettings_,
                                           [this](const core::AppError& e) { reportError(e); });
    lastRun_ = new LastRunLine(Frame2, *tray_, platform_.clock, store::RunRecordFile(), this);
    // Every run of the window and every missed scheduled copy go to the run record, which the
    // last-run line then shows.
    auto* disks = new lists::DiskAcceptance(
        *lists_->ListView2, platform_.prompts, [this] { return appTitle_; }, this);
    // A record that cannot be written is said once: in a box to a window in view, else by a
    // notice.
    lastRun_->setTell([this](const QString& text) {
        if (isHidden() || isMinimized())
            tray_->ShowNotice(text, core::kProductName);
        else
            platform_.prompts.message(text, appTitle_, platform::MessageIcon::Exclamation);
    });
    connect(copyRuns_, &CopyRuns::runStarted, this,
            [this](bool automatic, const QDateTime& started) {
                lastRun_->runBegan(automatic ? store::RunRecord::How::Automatic
                                             : store::RunRecord::How::Window,
                                   started);
            });
    // Recorded as soon as its walk is over, however long "Done." then stays open. A run with
    // nothing to copy has no walk: it made no backup and settles nothing.
    connect(copyRuns_, &CopyRuns::runEnded, this,
            [this](const CopyRuns::RunEnd& end) { lastRun_->recordRun(end); });
    connect(copyRuns_, &CopyRuns::runFinished, this, [this, disks](const CopyRuns::RunEnd& end) {
        if (!end.automatic && !end.quiet) {
            disks->askAbout(end.otherDisks);
            disks->askAboutMoved(end.movedDisks, [this](const core::DiskMove& move) {
                copyRuns_->copyInBackground(lists_->planOnMovedDisk(move), {});
            });
        }
        lastRun_->refresh();
    });
    schedule::AutoCopy::Memory memory;
    memory.lastTimerSeen = [this] {
        return lastRun_->file().timerSeen();
    };
    memory.timerSeen = [this](const QDateTime& when) {
        lastRun_->file().recordTimerSeen(when);
    };
    memory.missed = [this](const QDateTime& due, const QString& line) {
        lastRun_->recordMissed(due);
        // The status line says it to a window in view; one that is away hears it by a notice.
        if (isAway())
            tray_->ShowNotice(line, core::kProductName);
    };
    memory.missesTakenBack = [this](const QDateTime& due, int count) {
        lastRun_->takeBackMisses(due, count);
    };
    autoCopy_->setMemory(std::move(memory));
    connect(&platform_.power, &platform::Power::resumed, autoCopy_, &schedule::AutoCopy::wokeUp);
}

void Form1::stopRuns() {
    lastRun_->recordStoppedRun(copyRuns_->shutdown());
}

Form1::~Form1() {
    stopRuns();
}

bool Form1::isBusy() const {
    return busy_->isBusy();
}

void Form1::buildLayout() {
    // The controls sit on a sheet inside a scroll area: where the screen is smaller than the
    // layout needs (a small laptop at 150 %), the window still fits the screen and every control
    // stays reachable by scrolling, and the focus scrolls into sight by itself.
    content_ = new QWidget;
    content_->setObjectName(QStringLiteral("Content"));
    auto* grid = new QGridLayout(content_);
    grid->addWidget(lists_->sourceFilesBox, 0, 0);
    grid->addWidget(lists_->sourceFoldersBox, 0, 1);
    grid->addWidget(lists_->destinationsBox, 0, 2);
    grid->addWidget(lists_->Frame4, 1, 0, 1, 3);
    grid->setRowStretch(0, 3);
    grid->setRowStretch(1, 2);

    auto* runs = new QVBoxLayout;
    runs->addWidget(schedule_->autoCopyButton);
    runs->addWidget(findChild<QPushButton*>(QStringLiteral("PushButton12")));
    runs->addWidget(onlyChanged_->box());
    runs->addWidget(copyOnConnect_->box());
    (new QVBoxLayout(Frame2))->addWidget(ProgressBar1);
    runs->addWidget(Frame2);
    runs->addStretch();

    auto* side = new QVBoxLayout;
    for (const char* name : {"PushButton2", "PushButton9", "PushButton17"})
        side->addWidget(findChild<QPushButton*>(QLatin1String(name)));
    side->addWidget(startup_->Frame1);
    side->addWidget(findChild<QPushButton*>(QStringLiteral("PushButton14")));
    auto* help = new QHBoxLayout;
    help->addWidget(findChild<QPushButton*>(QStringLiteral("PushButton11")));
    help->addWidget(findChild<QPushButton*>(QStringLiteral("PushButton16")));
    side->addLayout(help);

    grid->addWidget(schedule_->frame, 2, 0);
    grid->addLayout(runs, 2, 1);
    grid->addLayout(side, 2, 2);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("ScrollArea"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setFocusPolicy(Qt::NoFocus); // no tab stop of its own: the controls are
    scroll_->setWidget(content_);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll_);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && content_->isAncestorOf(now))
            scroll_->ensureWidgetVisible(now);
    });
    fitFirstSize();
}

QSize Form1::wholeLayoutSize() const {
    // The sheet at its smallest with the room a scroll area keeps around it.
    const int frame = 2 * scroll_->frameWidth();
    return content_->minimumSizeHint() + QSize(frame, frame);
}

void Form1::fitFirstSize() {
    // Roomy where the screen allows, and at least what the whole layout needs, but never
    // larger than the screen's free area, less what the window manager adds around the window
    // (unknown before it is shown, so the style's title bar and frame stand in for it). On a
    // smaller screen the scroll bars take over.
    const QSize roomy = QSize(1100, 760).expandedTo(wholeLayoutSize());
    const QMargins frame = frameAllowance(*this);
    const QSize free = screen()->availableGeometry().size() -
                       QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
    resize(roomy.boundedTo(free));
}

void Form1::reportError(const core::AppError& error) {
    showErrorReport(platform_.prompts, error);
}

void Form1::ApplySkin() {
    const QString skin = QDir(platform_.programFolder).filePath(QStringLiteral("x/o.cjs"));
    if (!core::PathExists(skin))
        return;
    QFile file(skin);
    if (!file.open(QIODevice::ReadOnly))
        throw core::AppException(
            QStringLiteral("The skin %1 could not be read: %2").arg(skin, file.errorString()));
    setStyleSheet(QString::fromUtf8(file.readAll()));
}

void Form1::applyPointerRule() {
    // The hand over every button and "Start in system tray"; the arrow elsewhere. The busy
    // pointer overrides both while it shows.
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setCursor(handCursor_);
    startup_->Check9->setCursor(handCursor_);
}

void Form1::restoreLists(core::Trap& trap) {
    trap.run(9, [&] {
        const store::StoredLists stored = store::readStoredLists(store_, [&](const QString& piece) {
            trap.report(9, QStringLiteral("A stored entry has no kind: %1").arg(piece));
        });
        lists_->files().setPane(stored.files);
        lists_->folders().setPane(stored.folders);
        lists_->destinations().setPane(stored.destinations);
        if (stored.untoldBadPieces > 0)
            trap.report(
                9,
                QStringLiteral("%1 more stored entries have no kind.").arg(stored.untoldBadPieces));
    });
}

void Form1::Form_Load() {
    core::Trap trap([this](const core::AppError& e) { reportError(e); }, QStringLiteral("Form1"),
                    QStringLiteral("Form_Load"));
    formLoading_ = true;
    store_.beginBatch();
    trap.run(2, [&] { ApplySkin(); });
    trap.run(3, [&] {
        setWindowTitle(core::kProductName);
        setWindowIcon(QApplication::windowIcon());
    });
    trap.run(4, [&] { appTitle_ = core::SetAppTitle(); });
    trap.run(5, [&] {
        handCursor_ =
            cursorFromFile(QDir(platform_.programFolder).filePath(QStringLiteral("HAND-M.CUR")),
                           Qt::PointingHandCursor);
        applyPointerRule();
    });
    trap.run(6, [&] {
        // Once in a hundred starts, the maker's home page.
        if (platform_.random.draw(1, 100) == 7)
            platform_.launcher.open(QUrl(core::kHomePage));
    });
    trap.run(7, [&] {
        if (!store_.openProblem().isEmpty())
            throw core::AppException(store_.openProblem());
    });
    trap.run(7, [&] {
        if (store_.ReadSetting(store::key::kSnapshot).isEmpty())
            TakeSampleSnapshot(store_, platform_.programFolder);
    });
    // Step 8, the pane columns, was done when the window was built.
    restoreLists(trap);
    trap.run(10, [&] {
        if (!lists_->destinations().pane().isEmpty() &&
            (!lists_->files().pane().isEmpty() || !lists_->folders().pane().isEmpty()))
            lists_->CorrelateListviewsWrapper();
    });
    autoCopy_->restoreState(trap); // step 11
    trap.run(12, [&] {
        tray_->setTrayTip(core::kProductName);
        tray_->setInTray(true);
        lastRun_->refresh(); // the tooltip tells of the last run
    });
    startupOptions().restore(trap);     // step 13
    schedule_->restoreChoice(trap);     // step 14
    schedule_->restoreTimeAndDay(trap); // step 15
    schedule_->restorePeriod(trap);     // step 16
    catchUp_->restore(trap);
    onlyChanged_->restore(trap);
    copyOnConnect_->restore(trap);
    trap.run(
        17, [&] { restoreWindowGeometry(*this, store::WindowStateFile().readTakingOver(store_)); });
    // Step 17, starting in the tray, is showAtStart's: the window is not shown yet.
    trap.run(18, [&] { historyLogPath_ = core::historyLogPath(core::historyLogBaseName()); });
    trap.run(19, [&] { store_.endBatch(); });
    formLoading_ = false;
    listsSaver_->follow();
    copyOnConnect_->look(); // where each destination stands now: only a change then copies
}

void Form1::closeEvent(QCloseEvent* event) {
    if (!closed_) {
        closed_ = true;
        core::Trap trap([this](const core::AppError& e) { reportError(e); },
                        QStringLiteral("Form1"), QStringLiteral("Form_QueryUnload"));
        trap.run(1, [&] { listsSaver_->saveNow(); });
        trap.run(1, [&] {
            if (!placed_)
                return;
            if (const QString problem = store::WindowStateFile().write(windowGeometryText(*this));
                !problem.isEmpty())
                throw core::AppException(problem);
        });
        trap.run(2, [&] { tray_->setInTray(false); });
        // A walk in progress stops; the file it was writing is abandoned, its old target kept.
        // The program ends once the walk has: the window is gone meanwhile, and its thread
        // never waits on a write that may not come back.
        const bool stopping = trap.run(4, [&] {
            copyRuns_->shutdownThen([this](const std::optional<CopyRuns::RunEnd>& end) {
                lastRun_->recordStoppedRun(end);
                QCoreApplication::quit();
            });
        });
        if (!stopping)
            QCoreApplication::quit();
    }
    event->accept();
}

void Form1::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isMinimized() && !hiddenInTray_ &&
        platform_.tray.isAvailable())
        hideToTray();
}

void Form1::hideToTray() {
    // Without a notification area a hidden window could never come back: it just minimises.
    if (!platform_.tray.isAvailable()) {
        showMinimized();
        return;
    }
    // Hiding withdraws the window from the desktop. It stays minimised until it comes back: on
    // X11 leaving the minimised state maps the window, and a hidden widget would leave a dead,
    // unpainted rectangle on the screen.
    hide();
    hiddenInTray_ = true;
    tray_->ShowBalloon(QStringLiteral("has been minimized to the system tray.\nClick on the blue "
                                      "'Q' icon (Q for Quillmere) to bring the software back."),
                       core::kProductName, 5, true);
}

bool Form1::isAway() const {
    // Out of sight (hidden, minimised, covered, on another workspace) or not the window the
    // user works in: what happens meanwhile is told by a notice.
    const QWindow* window = windowHandle();
    return isHidden() || isMinimized() || !isActiveWindow() || !window || !window->isExposed();
}

void Form1::bringBack() {
    // Normal state first, then shown: the window comes back as it was before the minimise,
    // never as an icon.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
    hiddenInTray_ = false;
    // What the balloon says (the window went to the tray) is no longer true, and the notice
    // has been seen.
    tray_->closeBalloon();
    tray_->closeNotice();
}

void Form1::showAtStart() {
    if (!startup_->Check9->isChecked()) {
        show();
        return;
    }
    // The panel holding the tray may start after us: it is waited for a while, then the window
    // settles for its taskbar entry, minimised.
    trayArrival_->wait(
        [this] {
            if (!isVisible())
                hideToTray();
        },
        [this] {
            if (!isVisible())
                showMinimized();
        });
}

void Form1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    placed_ = true;
}

void Form1::showHelp() {
    const QUrl page = helpUrl(platform_.programFolder);
    if (!platform_.launcher.open(page))
        platform_.prompts.message(platform::notOpenedText(page, QStringLiteral("The help page")),
                                  appTitle_);
}

void Form1::PushButton11_Click() {
    // No browser set is the desktop's missing setting, not an error to report.
    if (!platform_.launcher.open(QUrl(core::kHelpPage)))
        platform_.prompts.message(
            platform::notOpenedText(QUrl(core::kHelpPage), QStringLiteral("The help page")),
            appTitle_);
}

void Form1::PushButton14_Click() {
    core::Trap trap([this](const core::AppError& e) { reportError(e); }, QStringLiteral("Form1"),
                    QStringLiteral("PushButton14_Click"));
    trap.run(1, [&] {
        LoadSampleFiles(lists_->files(), store_, platform_.prompts, platform_.launcher,
                        platform_.programFolder, appTitle_);
    });
    lists_->CorrelateListviewsWrapper();
}

void Form1::PushButton16_Click() {
    platform_.prompts.message(QStringLiteral("Questions? Please contact Team Quillmere at ") +
                                  core::kContactPage,
                              appTitle_);
}

} // namespace app
