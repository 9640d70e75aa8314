#pragma once

#include "core/app_error.h"
#include "core/pane.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <thread>
#include <utility>

namespace lists {
class PaneModel;
}

namespace store {
class SettingsStore;
}

namespace app {

// The three input lists as the store keeps them: Source File(s), Source Folder(s), Destination
// Folder(s), and the destinations once more under their second key.
QList<std::pair<QString, QString>> listSettings(const core::Pane& files, const core::Pane& folders,
                                                const core::Pane& destinations);

// Keeps the stored lists close behind the window's: a change is written about a second after
// the last change of a burst, so that a crash, a power cut or a `--copy-now` started by cron
// meanwhile meets the lists the user sees, not those of the last close. The text of a long list
// is made and written off the window's thread, which therefore never waits for the disk; one
// write is under way at a time, and whatever changed meanwhile follows in the next. The close
// still writes the lists itself, on the window's thread, after any write under way.
class ListsSaver : public QObject {
    Q_OBJECT

public:
    struct Wiring {
        store::SettingsStore& store;
        lists::PaneModel& files;
        lists::PaneModel& folders;
        lists::PaneModel& destinations;
        core::ErrorSink reportError;
    };

    explicit ListsSaver(Wiring wiring, QObject* parent = nullptr);
    ~ListsSaver() override; // waits for a write under way

    // From now on changes are written (not before: start-up fills the lists from the store).
    void follow();
    // How long the lists must stay unchanged before they are written (1 s). Lists that never
    // stay still that long are written every five delays all the same.
    void setDelay(int ms) { delayMs_ = ms; }
    // Starts writing the lists as they are now, off this thread; while a write is under way,
    // the next one follows it.
    void writeSoon();
    // The close: no more changes are followed; once a write under way has ended, the lists are
    // written on this thread. Throws core::AppException when that fails.
    void saveNow();

    // A change waits for its write, or a write is under way.
    bool isPending() const { return delay_.isActive() || writing_; }
    bool isWriting() const { return writing_; }
    // Writes started off this thread so far.
    int writesStarted() const { return writesStarted_; }

Q_SIGNALS:
    // A write off this thread has ended; `ok` when the lists reached the store.
    void written(bool ok);

private:
    void changed();
    void writeEnded(const QString& problem);
    void joinWorker();

    Wiring w_;
    QTimer delay_;
    QElapsedTimer unsaved_; // since the first change not yet being written
    int delayMs_ = 1000;
    std::thread worker_;
    bool following_ = false;
    bool writing_ = false;
    bool again_ = false;        // a write is due once the one under way has ended
    bool failReported_ = false; // until a write succeeds again, failures are not told twice
    int writesStarted_ = 0;
};

} // namespace app
