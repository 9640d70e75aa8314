#pragma once

#include "core/copier.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>

namespace store {

// What the last copy run did, kept in the user's state folder so that the window, the tray and
// `replicanto --status` (and whatever watches it) can tell whether the backup is sound. It
// also keeps the run under way (written when a run starts, replaced by its end), the latest
// scheduled copy that was missed since a run last went well, and when the auto-copy timer last
// ran (to notice copies missed while the program was not running).
struct RunRecord {
    enum class How { Window, Automatic, CommandLine };

    // One destination entry as the runs into it have left it.
    struct Destination {
        QDateTime lastGood; // the start of the last run that made every copy into it
        // The start of the last run that did not, when no run has since (invalid: none), and
        // the reason most of its copies not made shared.
        QDateTime failed;
        QString why;
        bool behind() const { return failed.isValid(); }
    };

    // The last run that ended.
    QDateTime started; // invalid: no run recorded
    QDateTime ended;
    How how = How::Window;
    qint64 copied = 0;
    qint64 unchanged = 0;
    qint64 notCopied = 0;
    bool stopped = false;
    QString logProblem; // history lines lost, and why
    // A run that began and has not ended (invalid: none). Whether its process still runs is
    // not stored but found out when the record is read (RunRecordFile::read).
    QDateTime runningSince;
    How runningHow = How::Window;
    // Its process (platform::thisProcessMark()), for where no lock can show it alive.
    QString runningProcess;
    bool runningAlive = false;
    // Every destination entry runs went through to the end, by its text in the list. A run of
    // some destinations (a copy on connect) leaves the others as they were.
    std::map<QString, Destination> destinations;
    // Of a run's own record (not stored): whether it was a run of every destination entry, so
    // that entries it did not meet are no longer in the lists.
    bool wholePlan = true;
    QDateTime missedDue; // the latest missed copy since the last run that went well
    int missedCount = 0;
    QDateTime timerSeen;
    // Why the stored record could not be read ("it is not a regular file", "copied is not a
    // number"); empty when it was read or there is none. Such a record tells nothing else.
    QString unreadable;

    bool hasRun() const { return started.isValid(); }
    // The last run that ended made every copy, logged it, and was not stopped.
    bool wentWell() const {
        return unreadable.isEmpty() && hasRun() && notCopied == 0 && !stopped &&
               logProblem.isEmpty();
    }
    // A run began and its process ended before the run did (killed, crashed, a power cut).
    bool runDidNotFinish() const { return runningSince.isValid() && !runningAlive; }
    // Exit code of --status: 0 the last run went well, no copy was missed since and no
    // destination is behind, 1 it did not, one was, one is, a later run did not finish or the
    // record cannot be read, 3 nothing recorded. A run still under way leaves the code to the
    // run before it.
    int statusCode() const;
    // A few plain lines for --status, days counted up to `now`.
    QString statusText(const QDateTime& now = QDateTime::currentDateTime()) const;
    // Each destination whose last run did not make every copy, none having since: "/srv/share:
    // last copied 3 days ago; failed today 09:00: destination folder missing".
    // `except` names a destination left out.
    QStringList behindLines(const QDateTime& now, const QString& except = {}) const;
    // For the tray tooltip and the window: "Last copy: today 07:20, 16 copied, 0 not copied";
    // a run that went wrong or a missed copy comes first. Empty with nothing recorded.
    QString shortText(const QDateTime& now) const;

    // A run has begun in the process `process` marks: it is the one under way (the last ended
    // run stays).
    void beginRun(How way, const QDateTime& when, const QString& process = {});
    // A run has ended: it takes the place of the one before, and one that went well settles
    // the missed copies. It is no longer under way, unless another run began after it.
    void recordRun(const RunRecord& run);

    // A run's record from what its walk did: its counts, whether it was stopped, lost lines,
    // and how each destination it finished came out; `wholePlan` as the field says.
    static RunRecord ofRun(How how, const QDateTime& started, const QDateTime& ended,
                           const core::CopyTally& tally, bool stopped, bool wholePlan = true);

    // The stored form: a "key=value" line for each field.
    QByteArray toText() const;
    // The stored form read back strictly: a field that is missing or not in the form written
    // gives a record with only `unreadable` set.
    static RunRecord fromText(const QByteArray& text);
};

// What a copy run holds from its start to its end: a shared lock (flock) on a file beside the
// record, which the system lets go however the process ends (a crash, SIGKILL, the OOM killer,
// a power cut). While a run holds one, the run the record calls running is alive. Where the
// record's file system has no locks (NFS without its lock service), the run's process, marked
// in the record, is looked for instead.
class RunHold {
public:
    RunHold() = default;
    ~RunHold() { release(); }
    RunHold(RunHold&& other) noexcept;
    RunHold& operator=(RunHold&& other) noexcept;
    RunHold(const RunHold&) = delete;
    RunHold& operator=(const RunHold&) = delete;

    bool isHeld() const { return fd_ >= 0; }
    void release();

private:
    friend class RunRecordFile;
    int fd_ = -1;
};

// The record, in $XDG_STATE_HOME/Quillmere/ (default ~/.local/state), made 0700. It is read only
// when it is a regular file of this user's own, never through a link and never waiting on a
// pipe; anything else is a record that cannot be read. Reading never writes; each change reads,
// changes and replaces the file whole (a new file of our own renamed over the old, whatever the
// old one is), taking turns among writers, so a reader sees the old record or the new one,
// never half of one.
class RunRecordFile {
public:
    // The default place, or a file of the caller's choice.
    explicit RunRecordFile(QString path = defaultPath());

    static QString defaultPath();
    QString path() const { return path_; }
    // The file a running run holds its lock on: the record's path and ".running".
    QString holdPath() const { return path_ + QLatin1String(".running"); }
    // The file whose modification time is when the auto-copy timer last ran: the record's path
    // and ".timer". read() takes it for the record's timerSeen when it is later.
    QString timerPath() const { return path_ + QLatin1String(".timer"); }

    // The record, empty when there is none, with `unreadable` set when it cannot be read. A
    // run under way is looked into: its process is alive while the hold is held.
    RunRecord read() const;
    // Applies `change` to the stored record and stores it; a record that cannot be read is
    // replaced by one with only the change. Answers what went wrong, or empty.
    template <typename F>
    QString update(F change) const {
        return updateWith([&](RunRecord& r) { change(r); });
    }

    // A run starts: takes `hold`, then records the run as under way. Answers what went wrong
    // (the hold could not be taken or the record not written), or empty.
    QString beginRun(RunRecord::How how, const QDateTime& started, RunHold& hold) const;
    // A run has ended (RunRecord::recordRun); `hold`, if given, is let go once that is stored.
    QString recordRun(const RunRecord& run, RunHold* hold = nullptr) const;
    // A scheduled copy did not run at its moment `due`.
    QString recordMissed(const QDateTime& due) const;
    // The last `count` misses, the latest due at `due`, did not happen after all (the clock had
    // been set over them and was set back before them): they are no longer recorded.
    QString takeBackMisses(const QDateTime& due, int count) const;
    // The auto-copy timer ran at `when` (kept in timerPath(), without flushing anything); and
    // when it last did (invalid: never).
    QString recordTimerSeen(const QDateTime& when) const;
    QDateTime timerSeen() const { return read().timerSeen; }

private:
    QString updateWith(const std::function<void(RunRecord&)>& change) const;
    // Whether a run holds the lock; if none does, `record` is read again meanwhile, so that a
    // run that ended just now is not taken for one that died.
    void lookIntoRunning(int folder, RunRecord& record) const;
    QString path_;
};

} // namespace store
