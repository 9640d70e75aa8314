#pragma once

#include "core/destination_disks.h"

#include <QObject>
#include <QPoint>

#include <functional>

class QAbstractItemView;

namespace platform {
class Prompts;
}

namespace lists {

// Lets the user take another disk found at a destination folder as one of the folder's own: a
// question after a manual run that was refused there, and an item of the Destination pane's
// right-click menu. A disk accepted once is accepted for good, so two sticks used in turn are
// each accepted once.
class DiskAcceptance : public QObject {
    Q_OBJECT

public:
    DiskAcceptance(QAbstractItemView& destinations, platform::Prompts& prompts,
                   std::function<QString()> appTitle, QObject* parent = nullptr);

    // After a manual run: one question for each destination refused because of another disk.
    void askAbout(const QList<core::DiskRefusal>& refusals);
    // After a manual run: for each destination's disk found mounted at another place, whether
    // to copy there this once; `copyThere` is called for each the user says yes to. Nothing is
    // copied there otherwise, and the destination stays where it was.
    void askAboutMoved(const QList<core::DiskMove>& moves,
                       const std::function<void(const core::DiskMove&)>& copyThere);
    // The menu's item for the destination at `row`: its text, or empty when there is nothing
    // to accept there.
    QString offerFor(int row) const;
    // The menu's item was chosen for the destination at `row`.
    void acceptAt(int row);

private:
    void showMenu(const QPoint& at);
    QString folderAt(int row) const;
    void accept(const core::DiskRefusal& refusal);

    QAbstractItemView& destinations_;
    platform::Prompts& prompts_;
    std::function<QString()> appTitle_;
};

} // namespace lists
