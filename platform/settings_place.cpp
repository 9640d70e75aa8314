#include "platform/settings_place.h"

namespace platform {

bool settingsInRegistry() {
    return false; // a text file under the user's configuration folder
}

} // namespace platform
