#pragma once

#include "platform/random_draw.h"

#include <QList>

namespace platform {

// Always draws the same number.
class FixedRandomDraw final : public RandomDraw {
public:
    explicit FixedRandomDraw(int drawn = 1)
        : value(drawn) {}
    int value;
    int draw(int, int) override { return value; }
};

} // namespace platform
