/*
 * On Windows, settings always live in the registry.
 */
#include "platform/settings_place.h"

namespace platform {

bool settingsInRegistry() {
    return true;
}

} // namespace platform
