#pragma once

namespace testing {

// Puts this process in a mount namespace of its own, so that the mounts a check makes are seen
// by it alone and go with it: as root directly, otherwise inside a user namespace. Call before
// any thread starts. False where the system allows neither.
bool privateMounts();

} // namespace testing
