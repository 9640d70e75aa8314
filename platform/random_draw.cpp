/*
 * Passes high + 1 because bounded excludes its top: draw(1, 6) gives 1 to 6.
 */
#include "platform/random_draw.h"

#include <QRandomGenerator>

namespace platform {

int SystemRandomDraw::draw(int low, int high) {
    return QRandomGenerator::global()->bounded(low, high + 1);
}

} // namespace platform
