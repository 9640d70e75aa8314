#pragma once

#include "platform/file_calls.h"

#include <QByteArray>
#include <QString>

#include <chrono>

namespace core {

// The reason of the copies not made into a destination whose disk went away while a run was
// copying into it (unmounted, pulled, its file system's daemon gone).
QString removedDuringCopy(const QString& destination);

// A destination folder as one run writes into it: opened once, its disk checked on that handle,
// and every target in it made, replaced and flushed relative to it. A disk pulled in the middle
// of a run can then never turn into the folder beneath its mount point: writes land on the
// detached disk, or fail. Used by one writer at a time.
class DestinationFolder {
public:
    // `folder` normalised and ending with a separator, as the copier names targets in it.
    explicit DestinationFolder(QString folder);
    ~DestinationFolder();
    DestinationFolder(const DestinationFolder&) = delete;
    DestinationFolder& operator=(const DestinationFolder&) = delete;

    const QString& path() const { return path_; }
    const QByteArray& raw() const { return raw_; }
    // A descriptor of the folder (to name things relative to), or -1 where it could not be opened;
    // errno of that in openError().
    int fd() const { return fd_; }
    int openError() const { return openError_; }

    // Whether the folder's path still leads to the folder that was opened. Once it does not,
    // the disk it was on has gone and nothing more is written there in this run. Looks at the
    // path at most a few times a second, unless `now`.
    bool stillThere(bool now = false);

private:
    QString path_;
    QByteArray raw_;
    int fd_ = -1;
    int openError_ = 0;
    platform::files::Status opened_; // the folder as it was opened
    bool gone_ = false;
    std::chrono::steady_clock::time_point lookedAt_{};
};

} // namespace core
