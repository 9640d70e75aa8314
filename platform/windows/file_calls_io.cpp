/*
 * Reads, writes, seeks and truncates through the Win32 handle behind each descriptor, and renames,
 * links and removes names by whole paths that pathOf builds. Whole-file locks, flushes, disk facts
 * and folder listings work on those same handles. Calls with no Windows counterpart fail at once
 * with EOPNOTSUPP, ENOSYS or EINVAL, or do nothing. FolderReader either opens a folder from a path
 * and owns it, or borrows a descriptor. It lists the folder with FindFirstFileExW and
 * FindNextFileW, returning one entry per next().
 */
#include "platform/windows/file_handles.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <io.h>
#include <vector>

// Data, names, flushes, locks, disks and listings on Windows' own calls.
namespace platform::files {

using namespace detail;

namespace {

// A lock stands for the whole file, as flock's does, but Windows' locks keep others from the
// bytes they cover: so it covers one byte far past any data instead.
constexpr DWORD kLockOffsetHigh = 0x40000000;

// Asks for at most 1 GiB (2^30 bytes) per call so the count fits a DWORD, so a read may return
// fewer bytes than asked. A read at or past the end with an offset fails with ERROR_HANDLE_EOF,
// which counts here as success with got 0.
bool readFully(HANDLE handle, void* buffer, std::int64_t size, OVERLAPPED* at, DWORD* got) {
    const DWORD want = DWORD(std::min<std::int64_t>(size, 1 << 30));
    return ReadFile(handle, buffer, want, got, at) || GetLastError() == ERROR_HANDLE_EOF;
}

// Splits a 64-bit offset into OVERLAPPED's halves: 0x100000005 gives Offset 5 and OffsetHigh 1.
OVERLAPPED placeOf(std::int64_t at) {
    OVERLAPPED place{};
    place.Offset = DWORD(std::uint64_t(at) & 0xffffffff);
    place.OffsetHigh = DWORD(std::uint64_t(at) >> 32);
    return place;
}

// Also answers false when the query fails.
bool isFolderHandle(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    return GetFileInformationByHandle(handle, &info) &&
           (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The root of the volume the handle lies on ("C:\", or a mount folder), for the calls that take
// a path.
std::wstring volumeRootOf(HANDLE handle) {
    std::wstring path(32768, L'\0');
    const DWORD length = GetFinalPathNameByHandleW(handle, path.data(), DWORD(path.size()),
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0 || length >= path.size())
        return {};
    path.resize(length);
    // The volume root can be no longer than the path plus a trailing backslash and a null, so two
    // characters are added. The result is then cut at its null.
    std::wstring root(path.size() + 2, L'\0');
    if (!GetVolumePathNameW(path.c_str(), root.data(), DWORD(root.size())))
        return {};
    root.resize(wcslen(root.c_str()));
    return root;
}

} // namespace

// Reads from the descriptor's current position and moves it forward; at the end of the file it
// returns 0.
std::int64_t read(int fd, void* buffer, std::int64_t size) {
    DWORD got = 0;
    if (!readFully(handleOf(fd), buffer, size, nullptr, &got))
        return failLast();
    return got;
}

// The count is capped at 1 GiB, so a larger write reports fewer bytes written. _write sets errno
// itself when it fails.
std::int64_t write(int fd, const void* buffer, std::int64_t size) {
    // A descriptor opened for appending writes at the end, which the C runtime keeps to.
    return _write(fd, buffer, unsigned(std::min<std::int64_t>(size, 1 << 30)));
}

// Reads at the given offset. On a synchronous handle Windows also moves the file position there,
// which pread does not do.
std::int64_t readAt(int fd, void* buffer, std::int64_t size, std::int64_t at) {
    OVERLAPPED place = placeOf(at);
    DWORD got = 0;
    if (!readFully(handleOf(fd), buffer, size, &place, &got))
        return failLast();
    return got;
}

// Writes at the given offset with the same 1 GiB cap as write, and returns the bytes written.
std::int64_t writeAt(int fd, const void* buffer, std::int64_t size, std::int64_t at) {
    OVERLAPPED place = placeOf(at);
    DWORD put = 0;
    const DWORD want = DWORD(std::min<std::int64_t>(size, 1 << 30));
    if (!WriteFile(handleOf(fd), buffer, want, &put, &place))
        return failLast();
    return put;
}

// Sets the position from the start of the file and returns where it ended up.
std::int64_t seek(int fd, std::int64_t at) {
    LARGE_INTEGER to{};
    LARGE_INTEGER now{};
    to.QuadPart = at;
    if (!SetFilePointerEx(handleOf(fd), to, &now, FILE_BEGIN))
        return failLast();
    return now.QuadPart;
}

std::int64_t nextData(int, std::int64_t) {
    return fail(EINVAL); // no map of the data: sparse files are copied whole
}

// Fails as nextData does.
std::int64_t nextHole(int, std::int64_t) {
    return fail(EINVAL);
}

// Cuts or extends the file through the handle, which needs write access. The file position stays
// where it was.
int truncate(int fd, std::int64_t size) {
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = size;
    if (!SetFileInformationByHandle(handleOf(fd), FileEndOfFileInfo, &end, sizeof end))
        return failLast();
    return 0;
}

// No copy-in-kernel, send or clone call is offered: each of these fails at once with the error
// shown.
std::int64_t copyRange(int, std::int64_t*, int, std::int64_t*, std::int64_t) {
    return fail(EOPNOTSUPP);
}

std::int64_t sendData(int, int, std::int64_t*, std::int64_t) {
    return fail(ENOSYS);
}

int cloneData(int, int) {
    return fail(EOPNOTSUPP);
}

// Does nothing: no cache advice is given here.
void dropCache(int) {}

// Removes a file's name. On access denied for a read-only file, it clears the read-only attribute
// and tries once more. If that second delete also fails, the attribute is put back, and the first
// error is reported either way.
int unlinkAt(int folder, const char* name) {
    const std::wstring path = pathOf(folder, name);
    if (path.empty())
        return -1;
    if (DeleteFileW(path.c_str()))
        return 0;
    // Removing a name does not ask the file's own permission on Linux; here a read-only file
    // refuses until it is made writable.
    const DWORD error = GetLastError();
    // The error was saved first, because this call overwrites the last error.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_READONLY) && !(attributes & FILE_ATTRIBUTE_DIRECTORY) &&
        SetFileAttributesW(path.c_str(), attributes & ~DWORD(FILE_ATTRIBUTE_READONLY))) {
        if (DeleteFileW(path.c_str()))
            return 0;
        SetFileAttributesW(path.c_str(), attributes);
    }
    return fail(errnoOf(error));
}

// RemoveDirectoryW refuses a folder that still has entries, which errnoOf reports as ENOTEMPTY.
int removeFolderAt(int folder, const char* name) {
    const std::wstring path = pathOf(folder, name);
    if (path.empty())
        return -1;
    return RemoveDirectoryW(path.c_str()) ? 0 : failLast();
}

// The permissions are ignored, and the path is taken from the current folder.
int makeFolder(const char* path, unsigned) {
    const std::wstring whole = pathOf(kHere, path);
    if (whole.empty())
        return -1;
    return CreateDirectoryW(whole.c_str(), nullptr) ? 0 : failLast();
}

// Replaces an existing target, as rename does, and the two names may be relative to different
// folders. Without MOVEFILE_COPY_ALLOWED, MoveFileExW refuses to cross volumes, which gives EXDEV.
int renameAt(int fromFolder, const char* from, int toFolder, const char* to) {
    const std::wstring source = pathOf(fromFolder, from);
    const std::wstring target = pathOf(toFolder, to);
    if (source.empty() || target.empty())
        return -1;
    // Write-through: the rename is on the disk when the call returns.
    if (!MoveFileExW(source.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return failLast();
    return 0;
}

// Answers false: Windows may refuse a rename over a file that is open.
bool renameReplacesOpenFiles() {
    return false;
}

// Without MOVEFILE_REPLACE_EXISTING the move fails when the target exists, and both of the errors
// it gives map to EEXIST.
int renameNoReplace(int fromFolder, const char* from, int toFolder, const char* to) {
    const std::wstring source = pathOf(fromFolder, from);
    const std::wstring target = pathOf(toFolder, to);
    if (source.empty() || target.empty())
        return -1;
    if (!MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH))
        return failLast();
    return 0;
}

// CreateHardLinkW takes the new name first and the existing one second, the reverse of link().
int linkAt(int fromFolder, const char* from, int toFolder, const char* to) {
    const std::wstring source = pathOf(fromFolder, from);
    const std::wstring target = pathOf(toFolder, to);
    if (source.empty() || target.empty())
        return -1;
    return CreateHardLinkW(target.c_str(), source.c_str(), nullptr) ? 0 : failLast();
}

int nameUnnamed(int, int, const char*) {
    return fail(EOPNOTSUPP);
}

// There is no flush for data alone, so everything is flushed.
int syncData(int fd) {
    return syncAll(fd);
}

int syncAll(int fd) {
    const HANDLE handle = handleOf(fd);
    // A folder has nothing of its own to flush: each rename in it was written through.
    if (isFolderHandle(handle))
        return 0;
    return FlushFileBuffers(handle) ? 0 : failLast();
}

int syncDisk(int) {
    return fail(ENOSYS); // only an administrator may flush a whole volume
}

// kKeepTime passes a null pointer for that time, which SetFileTime leaves unchanged, and the
// creation time is never touched. For example, setTimes(fd, kKeepTime, 0) sets only the write
// time, to the Unix epoch.
int setTimes(int fd, std::int64_t accessedNs, std::int64_t modifiedNs) {
    const FILETIME accessed = fileTimeOf(accessedNs);
    const FILETIME modified = fileTimeOf(modifiedNs);
    if (!SetFileTime(handleOf(fd), nullptr, accessedNs == kKeepTime ? nullptr : &accessed,
                     modifiedNs == kKeepTime ? nullptr : &modified))
        return failLast();
    return 0;
}

// Only the owner's write bit counts: with 0200 the read-only attribute is cleared, and without it
// the attribute is set. Nothing is written when the attribute already matches.
int setPermissions(int fd, unsigned permissions) {
    FILE_BASIC_INFO basic{};
    const HANDLE handle = handleOf(fd);
    if (!GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic))
        return failLast();
    const DWORD before = basic.FileAttributes;
    if (permissions & 0200)
        basic.FileAttributes &= ~DWORD(FILE_ATTRIBUTE_READONLY);
    else
        basic.FileAttributes |= FILE_ATTRIBUTE_READONLY;
    if (basic.FileAttributes == before)
        return 0;
    // An attribute value of 0 means "leave unchanged" to SetFileInformationByHandle. So
    // FILE_ATTRIBUTE_NORMAL stands for a file with none, or clearing read-only from a plain file
    // would do nothing.
    if (basic.FileAttributes == 0)
        basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    basic.CreationTime.QuadPart = basic.LastAccessTime.QuadPart = 0; // 0: left as they are
    basic.LastWriteTime.QuadPart = basic.ChangeTime.QuadPart = 0;
    if (!SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic))
        return failLast();
    return 0;
}

// Ownership cannot be changed here, and privileged() answers false to match.
int setOwner(int, std::uint32_t, std::uint32_t) {
    return fail(ENOSYS);
}

bool privileged() {
    return false;
}

void copyExtendedAttributes(int, const char*, int) {}

// The byte locked lies at offset 0x40000000 << 32, that is 2^62. The lock is shared unless
// exclusive is asked, and without wait LOCKFILE_FAIL_IMMEDIATELY turns a lock held elsewhere into
// an error.
int lock(int fd, bool exclusive, bool wait) {
    OVERLAPPED place{};
    place.OffsetHigh = kLockOffsetHigh;
    DWORD flags = exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0;
    if (!wait)
        flags |= LOCKFILE_FAIL_IMMEDIATELY;
    if (LockFileEx(handleOf(fd), flags, 0, 1, 0, &place))
        return 0;
    const DWORD error = GetLastError();
    // A lock held elsewhere gives EWOULDBLOCK, as flock reports it. A handle or file system that
    // refuses locks gives ENOLCK.
    if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING)
        return fail(EWOULDBLOCK);
    return fail(error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED ||
                        error == ERROR_ACCESS_DENIED
                    ? ENOLCK
                    : errnoOf(error));
}

// Must name the same byte as lock, which is why both build the same place.
int unlock(int fd) {
    OVERLAPPED place{};
    place.OffsetHigh = kLockOffsetHigh;
    return UnlockFileEx(handleOf(fd), 0, 1, 0, &place) ? 0 : failLast();
}

bool recordLocked(int) {
    return false; // the locks above are the only kind
}

// Finds the descriptor's volume root, then the free space available to this user and the total
// size. Both facts about the disk's behaviour are reported as false here.
int diskFactsOf(int fd, DiskFacts* facts) {
    const std::wstring root = volumeRootOf(handleOf(fd));
    ULARGE_INTEGER available{};
    ULARGE_INTEGER total{};
    if (root.empty() || !GetDiskFreeSpaceExW(root.c_str(), &available, &total, nullptr))
        return failLast();
    facts->available = std::int64_t(available.QuadPart);
    facts->total = std::int64_t(total.QuadPart);
    facts->writesLargeDataFasterNamed = false;
    facts->syncDiskServes = false;
    return 0;
}

// Answers the volume serial number, or 0 when it cannot be read.
std::uint64_t mountIdentity(int fd) {
    BY_HANDLE_FILE_INFORMATION info{};
    return GetFileInformationByHandle(handleOf(fd), &info) ? info.dwVolumeSerialNumber : 0;
}

// Only FAT, FAT32, exFAT and NTFS are named, with FAT folded into FAT32. Any other file system, or
// a failed query, gives an empty string.
QString fileSystemKind(int fd) {
    wchar_t name[MAX_PATH + 1] = {};
    if (!GetVolumeInformationByHandleW(handleOf(fd), nullptr, 0, nullptr, nullptr, nullptr, name,
                                       MAX_PATH + 1))
        return {};
    const QString kind = QString::fromWCharArray(name);
    if (kind == QLatin1String("FAT32") || kind == QLatin1String("FAT"))
        return QStringLiteral("FAT32");
    if (kind == QLatin1String("exFAT") || kind == QLatin1String("NTFS"))
        return kind;
    return {};
}

bool folderFoldsCase(int) {
    return false; // the probe of a new file tells, disk by disk
}

void prepareProcessForWriting() {}

std::int64_t openFileLimit() {
    return 2048; // the C runtime's descriptors
}

void raiseOpenFileLimit() {}

// Holds the find handle, the raw find data, and the encoded bytes that entry.name points into.
// Each next() overwrites them, so an entry lasts only until the next call.
struct FolderReader::State {
    int fd = -1;
    bool ownFd = false;
    HANDLE find = INVALID_HANDLE_VALUE;
    bool first = true;
    WIN32_FIND_DATAW data{};
    QByteArray name;
    Entry entry{};
};

// Opens the folder from the current folder for its path only, and owns the descriptor. If the open
// fails, its errno is kept in error_ and next() returns nothing.
FolderReader::FolderReader(const char* path)
    : state_(new State) {
    state_->fd = openAt(kHere, path, kPathOnly | kFolder);
    state_->ownFd = true;
    if (state_->fd < 0)
        error_ = errno;
}

// Borrows the descriptor, so the reader never closes it.
FolderReader::FolderReader(int folder)
    : state_(new State) {
    state_->fd = folder;
}

// The search handle is closed before the owned descriptor.
FolderReader::~FolderReader() {
    if (state_->find != INVALID_HANDLE_VALUE)
        FindClose(state_->find);
    if (state_->ownFd && state_->fd >= 0)
        close(state_->fd);
    delete state_;
}

// kHere counts as open, and a listing then starts from the current folder.
bool FolderReader::isOpen() const {
    return state_->fd >= 0 || state_->fd == kHere;
}

int FolderReader::fd() const {
    return state_->fd;
}

// Returns null both at the end and on an error, and error_ tells the two apart: it is 0 after a
// normal end. The first call starts the search on the pattern folder\* and later calls continue
// it.
const FolderReader::Entry* FolderReader::next() {
    if (!isOpen() || error_ != 0)
        return nullptr;
    for (;;) {
        if (state_->first) {
            state_->first = false;
            const std::wstring pattern = pathOf(state_->fd, "*");
            state_->find = pattern.empty() ? INVALID_HANDLE_VALUE
                                           : FindFirstFileExW(pattern.c_str(), FindExInfoBasic,
                                                              &state_->data, FindExSearchNameMatch,
                                                              nullptr, FIND_FIRST_EX_LARGE_FETCH);
            if (state_->find == INVALID_HANDLE_VALUE) {
                const DWORD error = GetLastError();
                // A search that matches nothing ends at once, with no error.
                error_ = error == ERROR_FILE_NOT_FOUND ? 0 : errnoOf(error);
                return nullptr;
            }
        } else if (!FindNextFileW(state_->find, &state_->data)) {
            const DWORD error = GetLastError();
            error_ = error == ERROR_NO_MORE_FILES ? 0 : errnoOf(error);
            return nullptr;
        }
        const wchar_t* name = state_->data.cFileName;
        // "." and ".." are skipped, so only real entries come back.
        if (std::wcscmp(name, L".") == 0 || std::wcscmp(name, L"..") == 0)
            continue;
        const DWORD attributes = state_->data.dwFileAttributes;
        state_->name = QFile::encodeName(QString::fromWCharArray(name));
        state_->entry.name = state_->name.constData();
        state_->entry.kind = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? Kind::kLink
                             : (attributes & FILE_ATTRIBUTE_DIRECTORY)   ? Kind::kFolder
                                                                         : Kind::kFile;
        // The file id is left at 0, because the find data does not carry one.
        state_->entry.fileId = 0;
        return &state_->entry;
    }
}

// Qt's generic data location for the current user.
QString userStateFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

// The folder is made when it is missing, and an empty string means it could not be made.
QString privateRuntimeFolder() {
    // The user's own local application data: not shared with other users of the machine.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                           QStringLiteral("/Quillmere");
    return QDir().mkpath(folder) ? folder : QString();
}

int longestName() {
    return 255; // UTF-16 units on NTFS, FAT and exFAT alike
}

int longestPath() {
    return 32767; // with the \\?\ prefix every call here uses
}

// EBUSY gets its own wording, because here it comes from sharing and lock violations (see
// errnoOf). Every other code takes strerror's text in the local encoding.
QString errorText(int error) {
    if (error == EBUSY)
        return QStringLiteral("in use by another program");
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace platform::files
