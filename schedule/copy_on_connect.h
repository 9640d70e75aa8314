#pragma once

#include "core/copier.h"
#include "schedule/stored_check_box.h"

#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

class QTimer;

namespace platform {
class MountWatch;
}

namespace schedule {

// "Copy when a destination is connected", stored under key::kCopyOnConnect, off by default.
// With it on, a destination folder that comes back (its own disk mounted again, or the folder
// there again) gets a copy of its rows a few seconds later, once per connection, and a notice
// says when the disk may be removed. A destination that never went away never triggers it.
class CopyOnConnect : public StoredCheckBox {
    Q_OBJECT

public:
    using Done = std::function<void(const core::CopyTally&, bool stopped)>;
    struct Wiring {
        platform::Settings& settings;
        core::ErrorSink reportError;
        // The Destination Folder(s) entries.
        std::function<QStringList()> destinations;
        // Starts a copy of one destination's rows at the automatic runs' priority; false while
        // another copy runs.
        std::function<bool(const QString& destination, Done done)> copyInto;
        std::function<void(const QString& text)> notice;
        // The other destinations whose last copy failed, none having gone well since: a line
        // each, which the notice of a copy into `destination` keeps in sight.
        std::function<QStringList(const QString& destination)> othersBehind;
    };

    CopyOnConnect(QWidget* parent, Wiring wiring);
    ~CopyOnConnect() override;

    // Start-up: the stored choice, without storing it again.
    void restore(core::Trap& trap) { StoredCheckBox::restore(trap, 21); }
    // How long a destination must stay connected before it is copied to.
    void setSettleMs(int ms);
    // Looks at every destination again; those that have just come back are copied to once
    // they have settled. The mount table's changes call it. Each folder is looked at on a
    // thread of its own, never on this one: a hung share or a stopped file system answers
    // late or never, and holds up no window and no other folder; it is looked at again once
    // it has answered.
    void look();
    // What a look asks of a folder; by default whether it is there, can be written to and
    // lies on one of its own disks.
    void setProbe(std::function<bool(const QString& folder)> probe);
    // What the last look that answered found of `folder`; nothing before the first answer.
    std::optional<bool> lastSeen(const QString& folder) const;
    // Nothing is being looked at, about to be, or waiting to settle or to be copied to.
    bool isQuiet() const;

    // The notice after a copy into `destination`; `othersBehind` as Wiring's gives them.
    static QString noticeText(const QString& destination, const core::CopyTally& tally,
                              bool stopped, const QStringList& othersBehind = {});

private:
    struct Inbox;

    void lookAt(const QString& folder);
    void saw(const QString& folder, bool now);
    void copyWaiting();

    Wiring w_;
    platform::MountWatch* watch_;
    QTimer* lookSoon_; // mounts come in bursts: one look after the last
    QTimer* settle_;
    std::function<bool(const QString& folder)> probe_;
    std::shared_ptr<Inbox> inbox_;
    std::set<QString> looking_;         // by destination key: a look has not answered yet
    std::set<QString> lookAgain_;       // ... and was asked for again meanwhile
    std::map<QString, bool> connected_; // by destination key
    QStringList waiting_;               // come back, to be copied once settled
};

} // namespace schedule
