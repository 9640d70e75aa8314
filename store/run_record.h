#pragma once

#include "core/copier.h"

#include <QDateTime>
#include <QString>

#include <functional>

namespace store {

// What the last copy run did, kept in the user's state folder so that the window, the tray and
// `replicanto --status` (and whatever watches it) can tell whether the backup is sound. It
// also keeps the latest scheduled copy that was missed since a run last went well, and when the
// auto-copy timer last ran (to notice copies missed while the program was not running).
struct RunRecord {
    enum class How { Window, Automatic, CommandLine };

    QDateTime started; // invalid: no run recorded
    QDateTime ended;
    How how = How::Window;
    qint64 copied = 0;
    qint64 unchanged = 0;
    qint64 notCopied = 0;
    bool stopped = false;
    QString logProblem;  // history lines lost, and why
    QDateTime missedDue; // the latest missed copy since the last run that went well
    int missedCount = 0;
    QDateTime timerSeen;

    bool hasRun() const { return started.isValid(); }
    // The run made every copy, logged it, and was not stopped.
    bool wentWell() const { return hasRun() && notCopied == 0 && !stopped && logProblem.isEmpty(); }
    // Exit code of --status: 0 the last run went well and no copy was missed since, 1 it did
    // not or one was, 3 nothing recorded.
    int statusCode() const;
    // One or two plain lines for --status.
    QString statusText() const;
    // For the tray tooltip and the window: "Last copy: today 07:20, 16 copied, 0 not copied";
    // a run that went wrong or a missed copy comes first. Empty with nothing recorded.
    QString shortText(const QDateTime& now) const;

    // A run has ended: it takes the place of the one before, and one that went well settles
    // the missed copies.
    void recordRun(const RunRecord& run);

    // A run's record from what its walk did: its counts, whether it was stopped, lost lines.
    static RunRecord ofRun(How how, const QDateTime& started, const QDateTime& ended,
                           const core::CopyTally& tally, bool stopped);
};

// The record, in $XDG_STATE_HOME/Quillmere/ (default ~/.local/state), made 0700. Reading never
// writes and takes no lock; each change reads, changes and replaces the file whole (a new file
// renamed over the old), under a short lock among writers, so a reader sees the old record or
// the new one, never half of one.
class RunRecordFile {
public:
    // The default place, or a file of the caller's choice.
    explicit RunRecordFile(QString path = defaultPath());

    static QString defaultPath();
    QString path() const { return path_; }

    // The record, empty when there is none or it cannot be read.
    RunRecord read() const;
    // Applies `change` to the stored record and stores it. Answers what went wrong, or empty.
    template <typename F>
    QString update(F change) const {
        return updateWith([&](RunRecord& r) { change(r); });
    }

    // A run has ended (RunRecord::recordRun).
    QString recordRun(const RunRecord& run) const;
    // A scheduled copy did not run at its moment `due`.
    QString recordMissed(const QDateTime& due) const;
    // The auto-copy timer ran at `when`; and when it last did (invalid: never).
    QString recordTimerSeen(const QDateTime& when) const;
    QDateTime timerSeen() const { return read().timerSeen; }

private:
    QString updateWith(const std::function<void(RunRecord&)>& change) const;
    QString path_;
};

} // namespace store
