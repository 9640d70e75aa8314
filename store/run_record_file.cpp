#include "core/file_system.h"
#include "core/state_folder.h"
#include "platform/file_calls.h"
#include "platform/process_mark.h"
#include "store/run_record.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <chrono>
#include <thread>
#include <utility>

namespace store {

namespace {

using namespace std::chrono_literals;
namespace files = platform::files;

const QString kFileName = QStringLiteral("Replicanto-last-run");
// A record takes a few hundred bytes, and some two hundred more for each destination; anything
// much larger is no record of ours.
constexpr qint64 kLargest = qint64(64) << 20;

// What flock answers where the file system keeps no locks.
bool noLocksHere(int error) {
    return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS;
}

QString written(const QString& path, const QString& why) {
    return QStringLiteral("The run record %1 could not be written: %2").arg(path, why);
}

// The folder of the record, opened without following a link in its place: the private state
// folder when the record lives there (made when missing and `create` is set), else the folder
// of the caller's choice. -1 with the reason in *problem.
int openFolder(const QString& folder, bool create, QString* problem) {
    if (folder == core::stateFolderPath())
        return core::openStateFolder(problem, create);
    if (create && !QFileInfo::exists(folder)) {
        if (!QDir().mkpath(folder)) {
            *problem = QStringLiteral("The folder %1 could not be made.").arg(folder);
            return -1;
        }
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const int fd = files::openAt(files::kHere, QFile::encodeName(folder).constData(),
                                 files::kFolder | files::kNoFollow);
    if (fd < 0)
        *problem = QStringLiteral("The folder %1 could not be opened: %2")
                       .arg(folder, core::systemMessage(errno));
    return fd;
}

// Opens `name` in `folder` without following a link in its place and without waiting on a
// pipe, and answers only for a regular file of this user's own; otherwise -1 with the reason in
// *problem, or with none when there is no such file.
int openOwnFile(int folder, const QByteArray& name, unsigned how, QString* problem) {
    const int fd =
        files::openAt(folder, name.constData(), how | files::kNoFollow | files::kNonBlocking, 0600);
    if (fd < 0) {
        if (errno == ELOOP)
            *problem = QStringLiteral("it is a symbolic link");
        else if (errno != ENOENT)
            *problem = core::systemMessage(errno);
        return -1;
    }
    files::Status st;
    if (files::statusOf(fd, &st) != 0)
        *problem = core::systemMessage(errno);
    else if (!st.isFile())
        *problem = QStringLiteral("it is not a regular file");
    else if (!st.ownedByUs)
        *problem = QStringLiteral("it belongs to another user");
    else if (st.size > kLargest)
        *problem = QStringLiteral("it is larger than any record");
    if (problem->isEmpty())
        return fd;
    files::close(fd);
    return -1;
}

// The record as it stands in `folder`: empty when there is none.
RunRecord readAt(int folder, const QByteArray& name) {
    RunRecord record;
    const int fd = openOwnFile(folder, name, files::kRead, &record.unreadable);
    if (fd < 0)
        return record;
    QByteArray bytes;
    char buffer[4096];
    for (;;) {
        const std::int64_t n = files::read(fd, buffer, sizeof buffer);
        if (n > 0 && bytes.size() + n <= kLargest) {
            bytes.append(buffer, n);
        } else if (n > 0) {
            record.unreadable = QStringLiteral("it is larger than any record");
            break;
        } else if (n == 0 || errno != EINTR) {
            if (n < 0)
                record.unreadable = core::systemMessage(errno);
            break;
        }
    }
    files::close(fd);
    return record.unreadable.isEmpty() ? RunRecord::fromText(bytes) : record;
}

// flock without waiting, tried again for a while: whoever is in the way holds the lock only
// for a moment (a writer's turn, a --status looking in). 0, or the errno value of the last try.
int lockWithin(int fd, bool exclusive, std::chrono::milliseconds within) {
    const auto until = std::chrono::steady_clock::now() + within;
    for (;;) {
        if (files::lock(fd, exclusive, false) == 0)
            return 0;
        const int error = errno;
        if (error != EINTR && (error != EWOULDBLOCK || std::chrono::steady_clock::now() >= until))
            return error;
        if (error == EWOULDBLOCK)
            std::this_thread::sleep_for(5ms);
    }
}

// Writes all of `bytes` to `fd` and flushes them to the disk; 0 or an errno value.
int writeAll(int fd, const QByteArray& bytes) {
    for (qsizetype done = 0; done < bytes.size();) {
        const std::int64_t n = files::write(fd, bytes.constData() + done, bytes.size() - done);
        if (n >= 0)
            done += n;
        else if (errno != EINTR)
            return errno;
    }
    return files::syncAll(fd) == 0 ? 0 : errno;
}

// Puts `bytes` in place of `name` in `folder`: written whole to a new file of our own beside
// it, then renamed over whatever is there (a link is replaced, never followed; another user's
// file goes, as the folder is ours). Empty, or the reason it did not work.
QString replaceFile(int folder, const QByteArray& name, const QByteArray& bytes) {
    QByteArray temp;
    int fd = -1;
    for (int tries = 0; fd < 0 && tries < 20; ++tries) {
        temp =
            '.' + name + ".new-" + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        fd = files::openAt(folder, temp.constData(),
                           files::kWrite | files::kCreate | files::kExclusive | files::kNoFollow,
                           0600);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return core::systemMessage(errno);
    int error = writeAll(fd, bytes);
    if (files::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && files::renameAt(folder, temp.constData(), folder, name.constData()) != 0)
        error = errno;
    if (error != 0) {
        files::unlinkAt(folder, temp.constData());
        return core::systemMessage(error);
    }
    // The new name lasts through a power cut too.
    files::syncAll(folder);
    return {};
}

// Opens the file `name` in `folder` (made when missing) and takes a shared lock on it: the
// descriptor, or -1 with the reason in *problem (and flock's errno value in *lockError, where
// that failed). Something else in its place (another user's file, a link, a pipe) is first
// replaced by a file of our own, as the record is.
int takeHold(int folder, const QByteArray& name, QString* problem, int* lockError) {
    int fd = openOwnFile(folder, name, files::kReadWrite | files::kCreate, problem);
    if (fd < 0 && !problem->isEmpty() && replaceFile(folder, name, {}).isEmpty()) {
        problem->clear();
        fd = openOwnFile(folder, name, files::kReadWrite | files::kCreate, problem);
    }
    if (fd < 0) {
        if (problem->isEmpty())
            *problem = core::systemMessage(ENOENT);
        return -1;
    }
    if (const int error = lockWithin(fd, false, 2000ms); error != 0) {
        files::close(fd);
        *problem = core::systemMessage(error);
        *lockError = error;
        return -1;
    }
    return fd;
}

} // namespace

RunHold::RunHold(RunHold&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)) {}

RunHold& RunHold::operator=(RunHold&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

void RunHold::release() {
    if (fd_ >= 0)
        files::close(std::exchange(fd_, -1));
}

RunRecordFile::RunRecordFile(QString path)
    : path_(std::move(path)) {}

QString RunRecordFile::defaultPath() {
    return core::stateFolderPath() + QLatin1Char('/') + kFileName;
}

namespace {

// When the timer file in `folder` was last touched (invalid: there is none of ours).
QDateTime touchedAt(int folder, const QByteArray& name) {
    files::Status st;
    if (files::statusAt(folder, name.constData(), &st, false) != 0 || !st.isFile() || !st.ownedByUs)
        return {};
    return QDateTime::fromMSecsSinceEpoch(st.modifiedNs / 1000000);
}

} // namespace

RunRecord RunRecordFile::read() const {
    const QFileInfo info(path_);
    if (!QFileInfo::exists(info.absolutePath()))
        return {};
    RunRecord record;
    const int folder = openFolder(info.absolutePath(), false, &record.unreadable);
    if (folder < 0)
        return record;
    record = readAt(folder, QFile::encodeName(info.fileName()));
    if (record.runningSince.isValid())
        lookIntoRunning(folder, record);
    // Records of earlier versions keep the timer in the record itself.
    const QDateTime touched =
        touchedAt(folder, QFile::encodeName(QFileInfo(timerPath()).fileName()));
    if (touched.isValid() && (!record.timerSeen.isValid() || touched > record.timerSeen))
        record.timerSeen = touched;
    files::close(folder);
    return record;
}

void RunRecordFile::lookIntoRunning(int folder, RunRecord& record) const {
    record.runningAlive = false;
    QString problem;
    // Without its file, or with something else in its place, no run holds it.
    const int fd = openOwnFile(folder, QFile::encodeName(QFileInfo(holdPath()).fileName()),
                               files::kReadWrite, &problem);
    if (fd < 0)
        return;
    if (files::lock(fd, true, false) != 0) {
        const int error = errno;
        record.runningAlive = error == EWOULDBLOCK ||
                              (noLocksHere(error) && platform::processAlive(record.runningProcess));
    } else {
        // No run holds it, and none can begin while this does: the record as it is now tells
        // whether the run ended meanwhile or was cut short.
        record = readAt(folder, QFile::encodeName(QFileInfo(path_).fileName()));
        record.runningAlive = false;
    }
    files::close(fd);
}

QString RunRecordFile::updateWith(const std::function<void(RunRecord&)>& change) const {
    const QFileInfo info(path_);
    QString problem;
    const int folder = openFolder(info.absolutePath(), true, &problem);
    if (folder < 0)
        return written(path_, problem);
    // Writers take turns (a window and a command-line run may end together); readers need
    // not. A writer that holds on longer is not waited for: a record written alongside is
    // better than none.
    (void)lockWithin(folder, true, 2000ms);
    const QByteArray name = QFile::encodeName(info.fileName());
    RunRecord record = readAt(folder, name);
    if (!record.unreadable.isEmpty())
        record = {};
    change(record);
    problem = replaceFile(folder, name, record.toText());
    files::close(folder); // and with it the turn
    return problem.isEmpty() ? QString() : written(path_, problem);
}

QString RunRecordFile::beginRun(RunRecord::How how, const QDateTime& started, RunHold& hold) const {
    hold.release();
    QString problem;
    int lockError = 0;
    if (const int folder = openFolder(QFileInfo(path_).absolutePath(), true, &problem);
        folder >= 0) {
        hold.fd_ = takeHold(folder, QFile::encodeName(QFileInfo(holdPath()).fileName()), &problem,
                            &lockError);
        files::close(folder);
    }
    // Without locks here, the process marked in the record shows the run alive.
    const QString process = platform::thisProcessMark();
    QStringList problems;
    if (!hold.isHeld() && !(noLocksHere(lockError) && !process.isEmpty()))
        problems << QStringLiteral("The lock %1 that shows this run is alive could not be "
                                   "taken: %2")
                        .arg(holdPath(), problem);
    if (const QString notWritten = update([&](RunRecord& r) { r.beginRun(how, started, process); });
        !notWritten.isEmpty())
        problems << notWritten;
    return problems.join(QLatin1Char('\n'));
}

QString RunRecordFile::recordRun(const RunRecord& run, RunHold* hold) const {
    QString problem = update([&](RunRecord& r) { r.recordRun(run); });
    // Only now: meanwhile the run was alive and said so.
    if (hold)
        hold->release();
    return problem;
}

QString RunRecordFile::recordMissed(const QDateTime& due) const {
    return update([&](RunRecord& r) {
        r.missedDue = due;
        ++r.missedCount;
    });
}

QString RunRecordFile::takeBackMisses(const QDateTime& due, int count) const {
    return update([&](RunRecord& r) {
        if (!r.missedDue.isValid() || r.missedDue != due)
            return; // a run that went well has cleared them, or a later miss is recorded
        r.missedCount = std::max(0, r.missedCount - count);
        // Misses from before them stay recorded, under the latest moment: never fewer said.
        if (r.missedCount == 0)
            r.missedDue = {};
    });
}

QString RunRecordFile::recordTimerSeen(const QDateTime& when) const {
    // The time goes into the timer file's modification time: a write of the inode the system
    // makes in its own time, where a new record would be flushed twice, every minute.
    const QFileInfo info(timerPath());
    QString problem;
    const int folder = openFolder(info.absolutePath(), true, &problem);
    if (folder < 0)
        return problem;
    const int fd = openOwnFile(folder, QFile::encodeName(info.fileName()),
                               files::kWrite | files::kCreate, &problem);
    files::close(folder);
    if (fd < 0)
        return problem.isEmpty() ? core::systemMessage(errno) : problem;
    if (files::setTimes(fd, files::kKeepTime, when.toMSecsSinceEpoch() * 1000000) != 0)
        problem = core::systemMessage(errno);
    files::close(fd);
    return problem;
}

} // namespace store
