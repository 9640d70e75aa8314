#pragma once

#include <QByteArray>
#include <QString>

#include <cerrno>
#include <climits>
#include <cstdint>

// A full disk is ENOSPC, and where the system keeps quotas, EDQUOT; a system without them never
// gives it.
#ifndef EDQUOT
#define EDQUOT 1122
#endif

// The file system calls the copy engine and the stored files make, one implementation per
// system. They keep the shape of the POSIX calls they stand for: a descriptor is an int (on
// Windows a C runtime descriptor that owns the handle), names are bytes in the local encoding
// relative to a folder descriptor, and a call that fails answers -1 (or false) with errno set.
// What a system cannot do is said with the errno value its POSIX call would give (EOPNOTSUPP,
// ENOSYS, ENOLCK), so the engine takes the way it takes on a file system that lacks it.
namespace platform::files {

// Stands for the working folder where a folder descriptor is asked for: names relative to it,
// and absolute paths.
constexpr int kHere = -100;

enum class Kind : std::uint8_t { kOther, kFile, kFolder, kLink, kPipe, kSocket, kDevice };

// What a file is, looked at once.
struct Status {
    Kind kind = Kind::kOther;
    std::int64_t size = 0;
    std::int64_t allocated = 0;  // bytes the file takes on its disk
    std::int64_t accessedNs = 0; // since 1970, UTC
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0; // its data or its status (on Windows: the change time)
    std::uint64_t device = 0;   // the disk (on Windows the volume's serial number)
    std::uint64_t fileId = 0;   // the file on its disk (inode, or Windows' file index)
    std::uint64_t links = 1;
    // The 07777 bits of the mode. Windows keeps who may do what in the folder's access list,
    // and the user's own folders are the user's alone: 0700 for a folder, 0600 for a file,
    // 0400 for a read-only one.
    std::uint32_t permissions = 0;
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
    bool ownedByUs = true;        // the owner is the user this process runs as
    std::uint32_t attributes = 0; // Windows' own attribute bits; 0 where the system has none

    bool isFile() const { return kind == Kind::kFile; }
    bool isFolder() const { return kind == Kind::kFolder; }
    bool isLink() const { return kind == Kind::kLink; }
    bool sameFileAs(const Status& other) const {
        return device == other.device && fileId == other.fileId;
    }
};

// How openAt opens; combined with |. Descriptors never pass to child processes.
enum Open : unsigned {
    kRead = 0,
    kWrite = 1u << 0,
    kReadWrite = 1u << 1,
    kCreate = 1u << 2,
    kExclusive = 1u << 3,   // with kCreate: fails with EEXIST where the name is taken
    kNoFollow = 1u << 4,    // a link as the last part of the name fails with ELOOP
    kFolder = 1u << 5,      // fails with ENOTDIR unless the name is a folder
    kPathOnly = 1u << 6,    // a folder to name things relative to, not to read
    kNonBlocking = 1u << 7, // a pipe or device does not hang the open or a read
    kAppend = 1u << 8,
    kUnnamed = 1u << 9, // a new file without a name in the folder (EOPNOTSUPP where none)
};

int openAt(int folder, const char* name, unsigned how, unsigned permissions = 0600);
int close(int fd);
// Reads and writes on a descriptor opened kNonBlocking wait again.
int setBlocking(int fd);
// A second descriptor of the same open file.
int duplicate(int fd);

int statusAt(int folder, const char* name, Status* status, bool followLinks);
int statusOf(int fd, Status* status);
// The file of the path as it is now: a link counts as what it leads to unless `followLinks` is
// false.
int status(const char* path, Status* status, bool followLinks = true);

std::int64_t read(int fd, void* buffer, std::int64_t size);
std::int64_t write(int fd, const void* buffer, std::int64_t size);
std::int64_t readAt(int fd, void* buffer, std::int64_t size, std::int64_t at);
std::int64_t writeAt(int fd, const void* buffer, std::int64_t size, std::int64_t at);
// Moves the descriptor's place to `at` from the start; answers the new place.
std::int64_t seek(int fd, std::int64_t at);
// The start of the data at or after `at` (ENXIO past the last data) and of the hole after that;
// EINVAL where the file system cannot say.
std::int64_t nextData(int fd, std::int64_t at);
std::int64_t nextHole(int fd, std::int64_t at);
int truncate(int fd, std::int64_t size);
// Moves up to `size` bytes from `in` at *inAt to `out` at *outAt inside the system, stepping
// both; EXDEV, ENOSYS, EOPNOTSUPP or EINVAL where it cannot for these files.
std::int64_t copyRange(int in, std::int64_t* inAt, int out, std::int64_t* outAt, std::int64_t size);
// The same by the older way, which writes at the target's own place; EINVAL or ENOSYS where
// there is none.
std::int64_t sendData(int out, int in, std::int64_t* inAt, std::int64_t size);
// Makes `out` share the blocks of `in` (a reflink); EOPNOTSUPP, ENOTTY or EINVAL where the file
// system cannot.
int cloneData(int in, int out);
// The cached pages of the file are no longer needed.
void dropCache(int fd);

int unlinkAt(int folder, const char* name);
int removeFolderAt(int folder, const char* name);
int makeFolder(const char* path, unsigned permissions);
// Renames, replacing what has the new name; durable when it returns on Windows.
int renameAt(int fromFolder, const char* from, int toFolder, const char* to);
// Whether a rename may replace a file that is open (Linux), or fails while anyone, this program
// included, holds the file it would replace (Windows).
bool renameReplacesOpenFiles();
// Renames unless the new name exists (EEXIST); EINVAL or ENOSYS where the file system cannot
// promise that.
int renameNoReplace(int fromFolder, const char* from, int toFolder, const char* to);
// A second name for a file (a hard link, never following a link); EPERM, EOPNOTSUPP or EMLINK
// where the file system has none.
int linkAt(int fromFolder, const char* from, int toFolder, const char* to);
// A name for a file opened kUnnamed.
int nameUnnamed(int fd, int folder, const char* name);

// Flushes the file's data (and what is needed to read it back) to its disk.
int syncData(int fd);
// Flushes the file or folder with all it says of itself.
int syncAll(int fd);
// Flushes everything written to the disk the descriptor lies on; ENOSYS where the system
// cannot for one disk.
int syncDisk(int fd);

// Either time may be kKeepTime, which leaves it as it is.
constexpr std::int64_t kKeepTime = INT64_MIN;
int setTimes(int fd, std::int64_t accessedNs, std::int64_t modifiedNs);
int setPermissions(int fd, unsigned permissions);
// Gives the file to an owner; only a privileged process may.
int setOwner(int fd, std::uint32_t owner, std::uint32_t group);
bool privileged();
// The extended attributes of the file `name` (its ACLs among them) given to the open file
// `out`, where the file system keeps them. Best effort.
void copyExtendedAttributes(int folder, const char* name, int out);

// Advisory locks on the whole file, held as long as the open file: exclusive or shared, waiting
// for them or not (EWOULDBLOCK). ENOLCK where the file system has none.
int lock(int fd, bool exclusive, bool wait);
int unlock(int fd);
// Whether any process holds a byte-range record lock on the file.
bool recordLocked(int fd);

// What the disk a descriptor lies on offers.
struct DiskFacts {
    std::int64_t available = 0; // bytes this user may still write
    std::int64_t total = 0;
    bool writesLargeDataFasterNamed = false; // see the copy engine's named temporaries
    // Whether syncDisk flushes every file written to it, so that one call can stand for the
    // flushes of many files.
    bool syncDiskServes = false;
};
int diskFactsOf(int fd, DiskFacts* facts);
// What tells this mounting of the disk from any other, before or after (Linux 6.8's unique
// mount id; on Windows the volume's serial number); 0 where the system cannot say. A disk's
// device number alone goes to the next disk mounted once it is gone.
std::uint64_t mountIdentity(int fd);
// The kind of file system the descriptor lies on: "FAT32", "exFAT", "NTFS", "ext4"; empty for
// others and where it cannot be told.
QString fileSystemKind(int fd);
// Whether names in the folder are compared without regard to case, where the folder alone can
// say so (an ext4 folder made case-folding).
bool folderFoldsCase(int folder);

// A write past the largest file a disk holds, or to a reader of our output that has gone
// (`| head`), fails and is said instead of ending the process in the middle of a run.
void prepareProcessForWriting();

// How many files this process may hold open at once (0 for no limit); raised to the hard
// limit (at most 65536) once, at start.
std::int64_t openFileLimit();
void raiseOpenFileLimit();

// The entries of a folder, "." and ".." left out, in the order the system gives them.
class FolderReader {
public:
    struct Entry {
        const char* name;
        Kind kind;            // kOther where the system did not say (look with statusAt)
        std::uint64_t fileId; // as Status::fileId; 0 where the listing does not tell
    };
    explicit FolderReader(const char* path);
    // Reads the folder the descriptor names; the descriptor stays the caller's.
    explicit FolderReader(int folder);
    ~FolderReader();
    FolderReader(const FolderReader&) = delete;
    FolderReader& operator=(const FolderReader&) = delete;

    bool isOpen() const;
    // errno of a failed open, or of a read that ended the listing early.
    int error() const { return error_; }
    // A descriptor of the folder, to name its entries relative to; valid while the reader is.
    int fd() const;
    // The next entry, or nullptr at the end; valid until the next call.
    const Entry* next();

private:
    struct State;
    State* state_;
    int error_ = 0;
};

// Where programs keep what they learn for this user (not settings, not documents): on Linux
// $XDG_STATE_HOME, else ~/.local/state; on Windows the user's local application data.
QString userStateFolder();
// A folder only this user can reach, for small files that live as long as the session (locks,
// what a run left for the next): the session's runtime folder, else one made for us. Empty
// where there is none to be had.
QString privateRuntimeFolder();

// The longest name in a folder, in bytes, and the longest path the calls take (the ending
// NUL counted).
int longestName();
int longestPath();

// The system's message for an errno value.
QString errorText(int error);

} // namespace platform::files
