// Windows has no mount namespaces and no FUSE: the checks that make mounts of their own learn
// that here and skip, the rest of their suites run as anywhere else.

#include "tests/support/hung_mount.h"
#include "tests/support/private_mounts.h"

namespace testing {

bool privateMounts() {
    return false;
}

HungMount::HungMount(const QString& point)
    : point_(point)
    , problem_(QStringLiteral("Windows has no FUSE to hang a mount with")) {}

void HungMount::release() {}

} // namespace testing
