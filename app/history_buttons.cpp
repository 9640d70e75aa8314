#include "app/history_buttons.h"

#include "app/report_steps.h"
#include "core/file_system.h"
#include "core/history_log.h"
#include "platform/launcher.h"
#include "platform/platform.h"
#include "platform/prompts.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QUrl>

namespace app {

HistoryButtons::HistoryButtons(platform::Platform& platform, Wiring wiring, QObject* parent)
    : QObject(parent)
    , platform_(platform)
    , w_(std::move(wiring)) {}

void HistoryButtons::onViewLogClicked() {
    core::Trap trap(w_.reportError, QStringLiteral("Form1"), QStringLiteral("PushButton2_Click"));
    const QString log = w_.historyLogPath();
    if (!core::PathExists(log)) {
        platform_.prompts.message(QStringLiteral("There isn't a history to view because actions "
                                                 "have not been performed yet."),
                                  w_.appTitle());
        return;
    }
    platform_.launcher.open(
        QUrl::fromLocalFile(log), [&prompts = platform_.prompts, log, title = w_.appTitle()] {
            prompts.message(platform::notOpenedText(QUrl::fromLocalFile(log),
                                                    QStringLiteral("The history log")),
                            title);
        });
}

void HistoryButtons::onCopyLogClicked() {
    core::Trap trap(w_.reportError, QStringLiteral("Form1"), QStringLiteral("PushButton9_Click"));
    const QString log = w_.historyLogPath();
    if (!core::PathExists(log))
        return;
    trap.run(kCopyLogSteps[CopyLogStep::ToClipboard], [&] {
        // The whole text as it stands in the file, line ends included.
        QGuiApplication::clipboard()->setText(QString::fromLocal8Bit(core::readHistoryLog(log)));
    });
}

void HistoryButtons::onClearLogClicked() {
    core::Trap trap(w_.reportError, QStringLiteral("Form1"), QStringLiteral("PushButton17_Click"));
    // The source lists go with the log: the question says so, or a user who only meant to
    // tidy the log loses them unawares.
    if (!platform_.prompts.askYesNo(
            QStringLiteral("Are you sure you want to delete the history log and start over?\n"
                           "Source File(s) and Source Folder(s) will be emptied too."),
            w_.appTitle()))
        return;
    const QString log = w_.historyLogPath();
    if (!core::PathExists(log))
        return;
    trap.run(kClearLogSteps[ClearLogStep::DeleteLog], [&] { core::deleteHistoryLog(log); });
    // The plan is rebuilt at once: a Summary that still listed the cleared sources would copy
    // them on the next run.
    trap.run(kClearLogSteps[ClearLogStep::ClearSources], [&] { w_.clearSources(); });
}

} // namespace app
