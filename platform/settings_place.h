#pragma once

namespace platform {

// Whether settings live in the system's own registry (Windows: the user's key under
// HKEY_CURRENT_USER\Software) rather than in a text file of the program's own.
bool settingsInRegistry();

} // namespace platform
