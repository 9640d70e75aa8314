#pragma once

#include "platform/file_calls.h"

#include <string>
#include <windows.h>

// What the Windows file calls share: descriptors as handles, errors as errno values, paths in
// the system's own long form.
namespace platform::files::detail {

// errno = error; -1.
int fail(int error);
// errno from GetLastError(); -1.
int failLast();
int errnoOf(DWORD error);
HANDLE handleOf(int fd);
// The whole path of `name` relative to `folder` (a folder opened here, or kHere), with \\?\ in
// front; empty with errno set where the folder is none opened here.
std::wstring pathOf(int folder, const char* name);
FILETIME fileTimeOf(std::int64_t ns);
int fill(HANDLE handle, Status* out);
// Opens `path` with the access and sharing every open here uses: others may go on reading,
// writing, renaming and deleting it, as on Linux; folders open too.
HANDLE openHandle(const std::wstring& path, DWORD access, DWORD disposition, DWORD flags);

} // namespace platform::files::detail
