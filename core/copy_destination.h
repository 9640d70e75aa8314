#pragma once

#include "core/atomic_copy.h"
#include "core/copier.h"
#include "core/destination_folder.h"

#include "platform/file_calls.h"

#include <QByteArray>
#include <QString>

// How a copy reaches its destination: the run's open destination folder, the checks that the
// folder is still the one meant, and what its file system allows.
namespace core {

// A folder that a folder copy reads from or writes into, opened once so that each file is
// found relative to it. Where it cannot be opened, whole paths let each file fail with its own
// reason.
class OpenFolder {
public:
    int fd() const { return fd_; }

    explicit OpenFolder(QByteArray path)
        : path_(std::move(path))
        , fd_(path_.isEmpty()
                  ? -1
                  : platform::files::openAt(platform::files::kHere, path_.constData(), kFolderOnly))
        , owned_(true) {}
    // A folder in the run's destination, opened before, relative to it (`inside` as insideOf
    // gives it): never by its path again.
    OpenFolder(const DestinationFolder& open, const QByteArray& inside)
        : path_(open.raw() + (inside.isEmpty() ? QByteArray() : inside + '/'))
        , fd_(inside.isEmpty() ? open.fd()
                               : platform::files::openAt(open.fd(), inside.constData(),
                                                         kFolderOnly | platform::files::kNoFollow))
        , owned_(!inside.isEmpty()) {}
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;
    ~OpenFolder() {
        if (owned_ && fd_ >= 0)
            platform::files::close(fd_);
    }

    FileRef file(const QByteArray& name) const {
        return fd_ >= 0 ? FileRef{fd_, name} : FileRef{platform::files::kHere, path_ + name};
    }
    // The folder as FileRef::folder and a prefix relative to it.
    int folderFd() const { return fd_ >= 0 ? fd_ : platform::files::kHere; }
    QByteArray prefix() const { return fd_ >= 0 ? QByteArray() : path_; }

private:
    static constexpr unsigned kFolderOnly = platform::files::kPathOnly | platform::files::kFolder;

    QByteArray path_;
    int fd_;
    bool owned_;
};

// The run's open destination, where `folder` (normalised, ending with a separator) is it or
// lies in it (a folder entry without a trailing separator goes into its namesake there).
DestinationFolder* openDestination(const CopyEnv& env, const QString& folder);

// Where `folder` lies in the open destination: empty for the destination itself.
QByteArray insideOf(const DestinationFolder& open, const QString& folder);

// The reason of the copies not made into an open destination whose disk went away.
QString removedReason(const DestinationFolder& open);

// Why nothing can be copied into this folder; empty when it is an existing folder on the disk
// it belongs to.
QString destinationProblem(const QString& folder, const CopyEnv* env = nullptr);

// The first time a run copies into a folder, what killed runs left there goes, and what its
// file system does with names, times and sizes is learnt. `fd` is the folder opened, or -1.
FileSystemTraits meetFolder(const CopyEnv& env, const QByteArray& folder, int fd = -1);

// What a copy into a file system with `traits` must keep to.
void keepTo(CopyControl& control, const FileSystemTraits& traits);

// Empty when a file may go by the name `target` into a folder of this file system, by its
// name rules and the case-blind claims (`key` as TargetClaims::keyOf gives it); otherwise why
// not, with the holder of a case twin's name in *holder. The source is `path`, or `name` in
// the folder `path`, as TargetClaims::claim takes it.
QString nameProblem(const CopyEnv& env, const FileSystemTraits& traits, const QByteArray& target,
                    const QByteArray& key, const QString& path, const QByteArray& name,
                    QString* holder);

// The cancel flag, and the bytes of each chunk for whoever watches the run.
CopyControl controlFor(const CopyEnv& env);

} // namespace core
