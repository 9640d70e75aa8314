/*
 * Gives POSIX-style file calls (open relative to a folder, close, duplicate, status) on top of
 * Win32 handles, and each failure returns -1 with errno set. pathOf turns a name into a full
 * system path. It starts either from the current folder, for kHere, or from the path recorded for
 * a folder descriptor. adopt records that path and close drops it, both under foldersMutex. openAt
 * opens with CreateFileW, reads what it got through fill, and refuses kinds that the flags rule
 * out before adopt wraps the handle in a descriptor.
 */
#include "platform/windows/file_handles.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <map>
#include <mutex>

// Descriptors are C runtime descriptors that own a Win32 handle (_open_osfhandle). Names go
// through the same local encoding as on the way in (QFile::decodeName), and every path is
// given to the system whole, with the \\?\ prefix, so that neither its length nor a trailing
// dot or space changes what it names. Folders opened as descriptors keep the path they were
// opened by, and what is opened relative to them must lie on the same disk.
namespace platform::files {

namespace detail {

// Counted in FILETIME's 100 ns ticks. Subtracting it turns a FILETIME count into one from the Unix
// epoch, and adding it turns the count back.
constexpr std::int64_t kEpochIn100ns = 116444736000000000LL; // 1601 to 1970

// Guards folderPaths, which pathOf, adopt, duplicate and close read or change from whatever thread
// calls them.
std::mutex foldersMutex;
// Maps each open folder descriptor to the whole path it was opened by. It is a function-level
// static, built on first use.
std::map<int, std::wstring>& folderPaths() {
    static std::map<int, std::wstring> paths;
    return paths;
}

// Sets errno and returns -1, the way every call here fails.
int fail(int error) {
    errno = error;
    return -1;
}

// Folds Win32 error codes into the nearest errno, and any code not listed becomes EIO. For
// example, ERROR_SHARING_VIOLATION (a file another opener holds without sharing) gives EBUSY.
int errnoOf(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
        return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
        return EBUSY;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_PARAMETER:
        return EINVAL;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_NOT_SAME_DEVICE:
        return EXDEV;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_NOT_READY:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_DEV_NOT_EXIST:
        return ENODEV;
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
        return EOPNOTSUPP;
    case ERROR_DIR_NOT_EMPTY:
        return ENOTEMPTY;
    case ERROR_CANT_RESOLVE_FILENAME:
        return ELOOP;
    case ERROR_OPERATION_ABORTED:
    case ERROR_CANCELLED:
        return ECANCELED;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_TOO_MANY_LINKS:
        return EMLINK;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    default:
        return EIO;
    }
}

// Must be called right after the failing Win32 call, before anything else can overwrite the
// thread's last error.
int failLast() {
    return fail(errnoOf(GetLastError()));
}

// A negative descriptor gives INVALID_HANDLE_VALUE without asking the C runtime.
HANDLE handleOf(int fd) {
    return fd < 0 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

// A path in the system's own form: absolute, backslashes, \\?\ in front.
std::wstring longPath(std::wstring path) {
    for (wchar_t& c : path)
        if (c == L'/')
            c = L'\\';
    // A path already in long form is left as it is, so passing it through twice adds no second
    // prefix.
    if (path.rfind(L"\\\\?\\", 0) == 0)
        return path;
    // A network path \\server\share becomes \\?\UNC\server\share: its two leading backslashes are
    // dropped and UNC takes their place.
    if (path.rfind(L"\\\\", 0) == 0)
        return L"\\\\?\\UNC\\" + path.substr(2);
    // Callers pass absolute paths with a drive, so C:\a becomes \\?\C:\a.
    return L"\\\\?\\" + path;
}

std::wstring wide(const char* name) {
    return QFile::decodeName(QByteArray(name)).toStdWString();
}

// Builds the whole path for a name relative to folder. On failure it returns an empty string with
// errno set, and every caller checks for that. A name relative to kHere is completed against the
// process's current folder; any other name is appended to the recorded folder path.
std::wstring pathOf(int folder, const char* name) {
    std::wstring relative = wide(name);
    // No file system here keeps a longer name; the system would only say it is not found.
    for (size_t start = 0, end; start <= relative.size(); start = end + 1) {
        end = relative.find_first_of(L"/\\", start);
        if (end == std::wstring::npos)
            end = relative.size();
        if (end - start > 255) {
            errno = ENAMETOOLONG;
            return {};
        }
    }
    if (folder == kHere) {
        // Asked with no buffer, GetFullPathNameW returns the length needed, counting the
        // terminating null. The second call returns the length written without the null, so an
        // answer at or above size means the path did not fit.
        const DWORD size = GetFullPathNameW(relative.c_str(), 0, nullptr, nullptr);
        std::wstring full(size, L'\0');
        if (size == 0 || GetFullPathNameW(relative.c_str(), size, full.data(), nullptr) >= size) {
            errno = ENOENT;
            return {};
        }
        // Drops the null that size counted: for C:\x the first call answers 5 and the string keeps
        // 4 characters.
        full.resize(size - 1);
        return longPath(full);
    }
    std::wstring base;
    {
        const std::lock_guard lock(foldersMutex);
        const auto it = folderPaths().find(folder);
        // A descriptor that was never opened as a folder here, or has been closed since, has no
        // recorded path, which gives EBADF.
        if (it == folderPaths().end()) {
            errno = EBADF;
            return {};
        }
        base = it->second;
    }
    // "." and the empty name both stand for the folder itself.
    if (relative == L"." || relative.empty())
        return base;
    for (wchar_t& c : relative)
        if (c == L'/')
            c = L'\\';
    // The recorded path already carries the prefix and uses backslashes, so only the separator
    // between the two parts is added. It is not doubled when the base ends in one, as a drive root
    // does.
    return base + (base.back() == L'\\' ? L"" : L"\\") + relative;
}

// Converts 100 ns ticks since 1601 into nanoseconds since 1970: kEpochIn100ns plus 10 ticks gives
// 1000 ns.
std::int64_t nanosOf(const LARGE_INTEGER& time) {
    return (time.QuadPart - kEpochIn100ns) * 100;
}

// The reverse of nanosOf, split into FILETIME's low and high 32-bit halves. Nanoseconds below 100
// are lost.
FILETIME fileTimeOf(std::int64_t ns) {
    const std::int64_t ticks = ns / 100 + kEpochIn100ns;
    return FILETIME{DWORD(ticks & 0xffffffff), DWORD(std::uint64_t(ticks) >> 32)};
}

// Fills Status from an open handle. The by-handle query and the basic query must both succeed. If
// the standard query fails, the allocated size falls back to the file's size.
int fill(HANDLE handle, Status* out) {
    BY_HANDLE_FILE_INFORMATION info{};
    FILE_BASIC_INFO basic{};
    FILE_STANDARD_INFO standard{};
    if (!GetFileInformationByHandle(handle, &info) ||
        !GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic))
        return failLast();
    if (!GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard))
        standard.AllocationSize.QuadPart =
            (std::int64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    const DWORD attributes = info.dwFileAttributes;
    // A reparse point is reported as a link before the folder bit is looked at, so a reparse point
    // on a folder counts as a link.
    out->kind = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? Kind::kLink
                : (attributes & FILE_ATTRIBUTE_DIRECTORY)   ? Kind::kFolder
                                                            : Kind::kFile;
    out->size = (std::int64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    out->allocated = standard.AllocationSize.QuadPart;
    out->accessedNs = nanosOf(basic.LastAccessTime);
    out->modifiedNs = nanosOf(basic.LastWriteTime);
    // Where ChangeTime is 0, the last write time is used in its place.
    out->changedNs = nanosOf(basic.ChangeTime.QuadPart ? basic.ChangeTime : basic.LastWriteTime);
    out->device = info.dwVolumeSerialNumber;
    out->fileId = (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    out->links = info.nNumberOfLinks;
    // Windows keeps only the read-only attribute, so it maps to 0400 or 0600 for the owner alone.
    // Folders also get 0100 so they read as searchable: a writable folder gives 0700.
    out->permissions = (attributes & FILE_ATTRIBUTE_READONLY) ? 0400 : 0600;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        out->permissions |= 0100;
    // Ownership is not read: owner and group are 0, and the file always counts as the caller's
    // own.
    out->owner = out->group = 0;
    out->ownedByUs = true;
    out->attributes = attributes;
    return 0;
}

// Opens with every sharing mode, so this handle does not stop others from opening, renaming or
// deleting the file. FILE_FLAG_BACKUP_SEMANTICS is needed for CreateFileW to open a folder at all.
HANDLE openHandle(const std::wstring& path, DWORD access, DWORD disposition, DWORD flags) {
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, disposition, flags | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// Whether the handle lies on the disk of `folder` (a folder opened before): a disk pulled and
// another mounted in its place must not be written to through the old folder's path.
bool onTheDiskOf(int folder, HANDLE handle) {
    // A name taken from the current folder has no folder handle to compare against, so it passes.
    if (folder == kHere)
        return true;
    BY_HANDLE_FILE_INFORMATION there{};
    BY_HANDLE_FILE_INFORMATION here{};
    // Compares volume serial numbers, and if either query fails the answer is no.
    return GetFileInformationByHandle(handleOf(folder), &there) &&
           GetFileInformationByHandle(handle, &here) &&
           there.dwVolumeSerialNumber == here.dwVolumeSerialNumber;
}

// Hands the Win32 handle to a C runtime descriptor in binary mode that child processes do not
// inherit. If that fails, the handle is closed here, so the caller is left owning nothing either
// way. For a folder, the path is recorded under the new descriptor for later pathOf calls.
int adopt(HANDLE handle, unsigned how, const std::wstring& path, bool folder) {
    int flags = _O_BINARY | _O_NOINHERIT;
    flags |= (how & kReadWrite) ? _O_RDWR : (how & kWrite) ? _O_WRONLY : _O_RDONLY;
    if (how & kAppend)
        flags |= _O_APPEND;
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags);
    if (fd < 0) {
        CloseHandle(handle);
        return fail(EMFILE);
    }
    if (folder) {
        const std::lock_guard lock(foldersMutex);
        folderPaths()[fd] = path;
    }
    return fd;
}

} // namespace detail

using namespace detail;

// Opens name relative to folder. kCreate alone opens or creates (OPEN_ALWAYS), with kExclusive it
// fails if the name exists (CREATE_NEW), and kPathOnly asks only for attributes. Files without a
// name are refused with EOPNOTSUPP.
int openAt(int folder, const char* name, unsigned how, unsigned permissions) {
    if (how & kUnnamed)
        return fail(EOPNOTSUPP);
    const std::wstring path = pathOf(folder, name);
    if (path.empty())
        return -1;
    DWORD access = (how & kReadWrite) ? GENERIC_READ | GENERIC_WRITE
                   : (how & kWrite)   ? GENERIC_WRITE | FILE_READ_ATTRIBUTES
                                      : GENERIC_READ;
    if (how & kPathOnly)
        access = FILE_READ_ATTRIBUTES | SYNCHRONIZE;
    const DWORD disposition = !(how & kCreate)     ? OPEN_EXISTING
                              : (how & kExclusive) ? CREATE_NEW
                                                   : OPEN_ALWAYS;
    DWORD flags = (how & kNoFollow) ? FILE_FLAG_OPEN_REPARSE_POINT : 0;
    // A file created without the owner's write bit gets the read-only attribute. CreateFileW
    // applies that attribute only when it makes a new file.
    if ((how & kCreate) && !(permissions & 0200))
        flags |= FILE_ATTRIBUTE_READONLY;
    const HANDLE handle = openHandle(path, access, disposition, flags);
    if (handle == INVALID_HANDLE_VALUE)
        return failLast();
    Status st;
    // errno from fill is taken at once, before CloseHandle below could change it.
    int error = fill(handle, &st) == 0 ? 0 : errno;
    // The checks run in order and the first failure wins: a link opened under kNoFollow, a
    // non-folder where kFolder asked for a folder, a folder opened for writing, and then a disk
    // other than the folder's.
    if (error == 0 && (how & kNoFollow) && st.isLink())
        error = ELOOP; // reparse points are never followed where links are not
    else if (error == 0 && (how & (kFolder | kPathOnly)) && (how & kFolder) && !st.isFolder())
        error = ENOTDIR;
    else if (error == 0 && !(how & (kFolder | kPathOnly)) && st.isFolder() && (how & kWrite))
        error = EISDIR;
    else if (error == 0 && !onTheDiskOf(folder, handle))
        error = ENODEV;
    if (error != 0) {
        CloseHandle(handle);
        return fail(error);
    }
    // adopt closes the handle itself if it fails, so nothing is closed here.
    return adopt(handle, how, path, st.isFolder());
}

// The recorded path is dropped before the descriptor number is freed, so a new descriptor that
// reuses the number cannot find the old folder's path.
int close(int fd) {
    {
        const std::lock_guard lock(foldersMutex);
        folderPaths().erase(fd);
    }
    return _close(fd);
}

// No handle here is opened for overlapped I/O, so there is nothing to switch.
int setBlocking(int) {
    return 0;
}

// The copy keeps the original handle's access, and the new descriptor is marked read-write. A
// folder's recorded path goes with the copy, so opens relative to the new descriptor still work.
int duplicate(int fd) {
    HANDLE copy = INVALID_HANDLE_VALUE;
    const HANDLE process = GetCurrentProcess();
    if (!DuplicateHandle(process, handleOf(fd), process, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS))
        return failLast();
    std::wstring path;
    {
        const std::lock_guard lock(foldersMutex);
        if (const auto it = folderPaths().find(fd); it != folderPaths().end())
            path = it->second;
    }
    return adopt(copy, kReadWrite, path, !path.empty());
}

// Opens the name for attributes only. Without followLinks, the reparse point itself is opened and
// reported as a link. The errno from fill is saved across CloseHandle.
int statusAt(int folder, const char* name, Status* status, bool followLinks) {
    const std::wstring path = pathOf(folder, name);
    if (path.empty())
        return -1;
    const HANDLE handle = openHandle(path, FILE_READ_ATTRIBUTES, OPEN_EXISTING,
                                     followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    if (handle == INVALID_HANDLE_VALUE)
        return failLast();
    const int rc = fill(handle, status);
    const int error = errno;
    CloseHandle(handle);
    errno = error;
    return rc;
}

// The handle stays open, because it belongs to the descriptor.
int statusOf(int fd, Status* status) {
    return fill(handleOf(fd), status);
}

// The path is resolved from the current folder, as kHere is in statusAt.
int status(const char* path, Status* status, bool followLinks) {
    return statusAt(kHere, path, status, followLinks);
}

} // namespace platform::files
