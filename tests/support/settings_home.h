#pragma once

namespace testing {

// Empties the settings store for a check that starts from a fresh one. On Linux the store is a
// file under the check's own XDG_CONFIG_HOME, which the fixtures remove themselves: nothing to do.
// On Windows it is the registry key HKEY_CURRENT_USER\Software\Quillmere\Replicanto, which no
// variable moves: it is emptied only where the registry is the checks' own, as in the Wine
// prefix of tools/windows/test.sh, which says so with REPLICANTO_TEST_OWN_REGISTRY=1. Anywhere
// else the check stops rather than touch a user's settings.
void freshSettingsStore();

} // namespace testing
