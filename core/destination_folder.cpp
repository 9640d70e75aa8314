#include "core/destination_folder.h"

#include <QFile>

#include "platform/file_calls.h"

#include <cerrno>

namespace core {

namespace {

namespace files = platform::files;

// How often a folder copy looks at whether its destination is still there: a look is one stat
// of the path, and a million-file run should not pay one per file.
constexpr auto kLookEvery = std::chrono::milliseconds(100);

} // namespace

QString removedDuringCopy(const QString& destination) {
    return QStringLiteral("the disk of %1 was removed during the copy").arg(destination);
}

DestinationFolder::DestinationFolder(QString folder)
    : path_(std::move(folder))
    , raw_(QFile::encodeName(path_)) {
    if (raw_.isEmpty()) {
        openError_ = ENOENT;
        return;
    }
    fd_ = files::openAt(files::kHere, raw_.constData(), files::kPathOnly | files::kFolder);
    if (fd_ < 0) {
        openError_ = errno;
        return;
    }
    if (files::Status st; files::statusOf(fd_, &st) == 0)
        opened_ = st;
    lookedAt_ = std::chrono::steady_clock::now();
}

DestinationFolder::~DestinationFolder() {
    if (fd_ >= 0)
        files::close(fd_);
}

bool DestinationFolder::stillThere(bool now) {
    if (fd_ < 0 || gone_)
        return !gone_;
    const auto at = std::chrono::steady_clock::now();
    if (!now && at - lookedAt_ < kLookEvery)
        return true;
    lookedAt_ = at;
    files::Status st;
    if (files::status(raw_.constData(), &st) != 0) {
        // A folder that cannot be looked at for lack of memory is not a disk gone.
        gone_ = errno != ENOMEM && errno != EINTR;
    } else {
        gone_ = !st.sameFileAs(opened_);
    }
    return !gone_;
}

} // namespace core
