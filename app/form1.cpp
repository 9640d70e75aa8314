#include "app/form1.h"

#include "app/busy_state.h"
#include "app/copy_runs.h"
#include "app/cursor_file.h"
#include "app/error_report.h"
#include "app/help_page.h"
#include "app/history_buttons.h"
#include "app/keyboard_access.h"
#include "app/last_run_line.h"
#include "app/lists_saver.h"
#include "app/only_changed_choice.h"
#include "app/report_steps.h"
#include "app/samples.h"
#include "app/status_frame.h"
#include "app/tray_menu.h"
#include "app/window_place.h"
#include "core/app_identity.h"
#include "core/file_system.h"
#include "core/history_log.h"
#include "desktop/startup_options.h"
#include "desktop/tray_arrival.h"
#include "desktop/tray_icon.h"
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

} // namespace

Form1::Form1(platform::Platform& platform, store::SettingsStore& store, QWidget* parent)
    : QWidget(parent)
    , platform_(platform)
    , store_(store)
    , busy_(std::make_unique<BusyState>()) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(core::kProductName);
    appTitle_ = core::appTitle();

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
    tray_ = new desktop::TrayIcon(platform_.tray, platform_.notices, this);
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
    connect(copyNow, &QPushButton::clicked, copyRuns_, &CopyRuns::onCopyNowClicked);
    onlyChanged_ = new OnlyChangedChoice(this, store_, reporter);
    copyRuns_->setOnlyChanged([this] { return onlyChanged_->isOn(); });
    makeCopyOnConnect();
    autoCopy_ = new schedule::AutoCopy(
        {*schedule_, *status_, *scheduleSettings_, platform_.clock,
         [this](std::function<void()> done) { copyRuns_->copyOnSchedule(std::move(done)); },
         reporter},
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
    lists_->sourceFilesList->setDropHandler(
        [this](const QStringList& paths) { adding_->dropOn(lists_->files(), paths); });
    lists_->sourceFoldersList->setDropHandler(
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
    auto* frame = new StatusFrame(QStringLiteral("Auto Copy is Off."), this);
    statusFrame = frame;
    statusFrame->setObjectName(QStringLiteral("Frame2"));
    progressBar = new QProgressBar(statusFrame);
    progressBar->setObjectName(QStringLiteral("ProgressBar1"));
    progressBar->setTextVisible(true);
    progressBar->setFormat(QStringLiteral("Progress Bar"));
    progressBar->setValue(0);
    status_ = new schedule::StatusLine(statusFrame, progressBar, this);
    connect(status_, &schedule::StatusLine::lineShown, frame, &StatusFrame::fitTitle);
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
            core::buildCopyPlan(lists_->files().pane(), lists_->folders().pane(), only, plan);
            return copyRuns_->copyInBackground(
                plan, [done](const CopyRuns::RunEnd& end) { done(end.tally, end.stopped); });
        },
        [this](const QString& text) { lastRun_->showNotice(text); },
        [this](const QString& destination) {
            return lastRun_->behindLines(destination);
        }};
    copyOnConnect_ = new schedule::CopyOnConnect(this, std::move(w));
}

void Form1::makeSideButtons() {
    connect(button(this, "PushButton2", QStringLiteral("View History Log")), &QPushButton::clicked,
            history_, &HistoryButtons::onViewLogClicked);
    connect(button(this, "PushButton9", QStringLiteral("Copy History To Clipboard")),
            &QPushButton::clicked, history_, &HistoryButtons::onCopyLogClicked);
    connect(button(this, "PushButton17", QStringLiteral("Clear History Log")),
            &QPushButton::clicked, history_, &HistoryButtons::onClearLogClicked);
    connect(button(this, "PushButton14", QStringLiteral("Load Sample/Example Files")),
            &QPushButton::clicked, this, &Form1::onLoadSamplesClicked);
    connect(button(this, "PushButton11", QStringLiteral("Help")), &QPushButton::clicked, this,
            &Form1::onOnlineHelpClicked);
    connect(button(this, "PushButton16", QStringLiteral("Help")), &QPushButton::clicked, this,
            &Form1::onContactClicked);
}

void Form1::wireLastRun() {
    catchUp_ = new schedule::CatchUpChoice(schedule_->frame, *scheduleSettings_,
                                           [this](const core::AppError& e) { reportError(e); });
    lastRun_ = new LastRunLine(statusFrame, *tray_, platform_.clock, store::RunRecordFile(), this);
    copyRuns_->setRecordFile(lastRun_->file());
    // Every run of the window and every missed scheduled copy go to the run record, which the
    // last-run line then shows.
    auto* disks = new lists::DiskAcceptance(
        *lists_->destinationsList, platform_.prompts, [this] { return appTitle_; }, this);
    // A record that cannot be written is said once: in a box to a window in view, else by a
    // notice.
    lastRun_->setTell([this](const QString& text) {
        if (isHidden() || isMinimized())
            tray_->showNotice(text, core::kProductName);
        else
            platform_.prompts.message(text, appTitle_, platform::MessageIcon::Exclamation);
    });
    // A run with nothing to copy has no walk: it made no backup, and is not recorded.
    connect(copyRuns_, &CopyRuns::recordWritten, lastRun_, &LastRunLine::runRecorded);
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
            tray_->showNotice(line, core::kProductName);
    };
    memory.missesTakenBack = [this](const QDateTime& due, int count) {
        lastRun_->takeBackMisses(due, count);
    };
    autoCopy_->setMemory(std::move(memory));
    connect(&platform_.power, &platform::Power::resumed, autoCopy_, &schedule::AutoCopy::wokeUp);
}

void Form1::stopRuns() {
    lastRun_->tellByLogOnly();
    copyRuns_->shutdown();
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
    grid->addWidget(lists_->summaryBox, 1, 0, 1, 3);
    grid->setRowStretch(0, 3);
    grid->setRowStretch(1, 2);

    auto* runs = new QVBoxLayout;
    runs->addWidget(schedule_->autoCopyButton);
    runs->addWidget(findChild<QPushButton*>(QStringLiteral("PushButton12")));
    runs->addWidget(onlyChanged_->box());
    runs->addWidget(copyOnConnect_->box());
    statusFrame->layout()->addWidget(progressBar);
    runs->addWidget(statusFrame);
    runs->addStretch();

    auto* side = new QVBoxLayout;
    for (const char* name : {"PushButton2", "PushButton9", "PushButton17"})
        side->addWidget(findChild<QPushButton*>(QLatin1String(name)));
    side->addWidget(startup_->frame);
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
    QSize roomy = QSize(1100, 760).expandedTo(wholeLayoutSize());
    // Lines that wrap make the sheet's height depend on its width: the scroll area asks for the
    // height it has at the width left beside a scroll bar.
    if (content_->hasHeightForWidth()) {
        const int sheet = 2 * scroll_->frameWidth();
        const int bar = scroll_->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        roomy.setHeight(
            qMax(roomy.height(), content_->heightForWidth(roomy.width() - sheet - bar) + sheet));
    }
    const QMargins frame = frameAllowance(*this);
    const QSize free = screen()->availableGeometry().size() -
                       QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
    resize(roomy.boundedTo(free));
}

void Form1::reportError(const core::AppError& error) {
    showErrorReport(platform_.prompts, error);
}

void Form1::applySkin() {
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
    startup_->startInTrayCheck->setCursor(handCursor_);
}

void Form1::restoreLists(core::Trap& trap) {
    const int step = kFormLoadSteps[FormLoadStep::StoredLists];
    trap.run(step, [&] {
        const store::StoredLists stored = store::readStoredLists(store_, [&](const QString& piece) {
            trap.report(step, QStringLiteral("A stored entry has no kind: %1").arg(piece));
        });
        lists_->files().setPane(stored.files);
        lists_->folders().setPane(stored.folders);
        lists_->destinations().setPane(stored.destinations);
        if (stored.untoldBadPieces > 0)
            trap.report(
                step,
                QStringLiteral("%1 more stored entries have no kind.").arg(stored.untoldBadPieces));
    });
}

void Form1::startUp() {
    core::Trap trap([this](const core::AppError& e) { reportError(e); }, QStringLiteral("Form1"),
                    QStringLiteral("Form_Load"));
    using enum FormLoadStep;
    const auto& steps = kFormLoadSteps;
    formLoading_ = true;
    store_.beginBatch();
    trap.run(steps[Skin], [&] { applySkin(); });
    trap.run(steps[TitleAndIcon], [&] {
        setWindowTitle(core::kProductName);
        setWindowIcon(QApplication::windowIcon());
    });
    trap.run(steps[AppTitle], [&] { appTitle_ = core::appTitle(); });
    trap.run(steps[Pointers], [&] {
        handCursor_ =
            cursorFromFile(QDir(platform_.programFolder).filePath(QStringLiteral("HAND-M.CUR")),
                           Qt::PointingHandCursor);
        applyPointerRule();
    });
    trap.run(steps[HomePage], [&] {
        // Once in a hundred starts, the maker's home page.
        if (platform_.random.draw(1, 100) == 7)
            platform_.launcher.open(QUrl(core::kHomePage));
    });
    trap.run(steps[Settings], [&] {
        if (!store_.openProblem().isEmpty())
            throw core::AppException(store_.openProblem());
    });
    trap.run(steps[Settings], [&] {
        if (store_.ReadSetting(store::key::kSnapshot).isEmpty())
            TakeSampleSnapshot(store_, platform_.programFolder);
    });
    restoreLists(trap);
    trap.run(steps[Plan], [&] {
        if (!lists_->destinations().pane().isEmpty() &&
            (!lists_->files().pane().isEmpty() || !lists_->folders().pane().isEmpty()))
            lists_->rebuildPlan();
    });
    autoCopy_->restoreState(trap); // AutoCopyState, numbered by the schedule
    trap.run(steps[TrayIcon], [&] {
        tray_->setTip(core::kProductName);
        tray_->setInTray(true);
        lastRun_->refresh(); // the tooltip tells of the last run
    });
    startup_->restore(trap, steps[StartupOptions]);
    // ScheduleChoice, ScheduleTime and SchedulePeriod, numbered by the schedule.
    schedule_->restoreChoice(trap);
    schedule_->restoreTimeAndDay(trap);
    schedule_->restorePeriod(trap);
    // The boxes are numbered here: the catch-up's own number is the period's.
    catchUp_->StoredCheckBox::restore(trap, steps[CatchUp]);
    onlyChanged_->restore(trap, steps[OnlyChanged]);
    copyOnConnect_->StoredCheckBox::restore(trap, steps[CopyOnConnect]);
    trap.run(steps[WindowPlace], [&] {
        // A first start fits the layout once it is shown as it will stand: polished, the
        // last-run line in.
        fitWhenShown_ =
            !restoreWindowGeometry(*this, store::WindowStateFile().readTakingOver(store_));
    });
    trap.run(steps[HistoryLog],
             [&] { historyLogPath_ = core::historyLogPath(core::historyLogBaseName()); });
    trap.run(steps[EndBatch], [&] { store_.endBatch(); });
    formLoading_ = false;
    listsSaver_->follow();
    copyOnConnect_->look(); // where each destination stands now: only a change then copies
}

void Form1::closeEvent(QCloseEvent* event) {
    if (!closed_) {
        closed_ = true;
        core::Trap trap([this](const core::AppError& e) { reportError(e); },
                        QStringLiteral("Form1"), QStringLiteral("Form_QueryUnload"));
        using enum FormUnloadStep;
        trap.run(kFormUnloadSteps[SaveState], [&] { listsSaver_->saveNow(); });
        trap.run(kFormUnloadSteps[SaveState], [&] {
            if (!placed_)
                return;
            if (const QString problem = store::WindowStateFile().write(windowGeometryText(*this));
                !problem.isEmpty())
                throw core::AppException(problem);
        });
        trap.run(kFormUnloadSteps[TrayIcon], [&] { tray_->setInTray(false); });
        // A walk in progress stops; the file it was writing is abandoned, its old target kept.
        // The program ends once the walk has: the window is gone meanwhile, and its thread
        // never waits on a write that may not come back.
        const bool stopping = trap.run(kFormUnloadSteps[StopWalk], [&] {
            lastRun_->tellByLogOnly();
            copyRuns_->shutdownThen(
                [](const std::optional<CopyRuns::RunEnd>&) { QCoreApplication::quit(); });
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
    tray_->showBalloon(QStringLiteral("has been minimized to the system tray.\nClick on the blue "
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
    if (!startup_->startInTrayCheck->isChecked()) {
        show();
        return;
    }
    // The panel holding the tray may start after us: it is waited for a while. With none come
    // the window shows as usual: minimised, it would be lost on a desktop without a taskbar.
    trayArrival_->wait(
        [this] {
            if (!isVisible())
                hideToTray();
        },
        [this] {
            if (!isVisible())
                show();
        },
        trayWait_);
}

void Form1::showEvent(QShowEvent* event) {
    if (std::exchange(fitWhenShown_, false))
        fitFirstSize();
    QWidget::showEvent(event);
    placed_ = true;
}

void Form1::showHelp() {
    const QUrl page = helpUrl(platform_.programFolder);
    platform_.launcher.open(page, [&prompts = platform_.prompts, page, title = appTitle_] {
        prompts.message(platform::notOpenedText(page, QStringLiteral("The help page")), title);
    });
}

void Form1::onOnlineHelpClicked() {
    // No browser set is the desktop's missing setting, not an error to report.
    platform_.launcher.open(QUrl(core::kHelpPage), [&prompts = platform_.prompts,
                                                    title = appTitle_] {
        prompts.message(
            platform::notOpenedText(QUrl(core::kHelpPage), QStringLiteral("The help page")), title);
    });
}

void Form1::onLoadSamplesClicked() {
    core::Trap trap([this](const core::AppError& e) { reportError(e); }, QStringLiteral("Form1"),
                    QStringLiteral("PushButton14_Click"));
    trap.run(kLoadSamplesSteps[LoadSamplesStep::LoadSamples], [&] {
        LoadSampleFiles(lists_->files(), store_, platform_.prompts, platform_.launcher,
                        platform_.programFolder, appTitle_);
    });
    lists_->rebuildPlan();
}

void Form1::onContactClicked() {
    platform_.prompts.message(QStringLiteral("Questions? Please contact Team Quillmere at ") +
                                  core::kContactPage,
                              appTitle_);
}

} // namespace app
