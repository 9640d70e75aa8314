#pragma once

#include "platform/random_draw.h"

#include <QList>

namespace platform {

// Always draws the same number.
class FixedRandomDraw final : public RandomDraw {
public:
    explicit FixedRandomDraw(int value = 1)
        : value(value) {}
    int value;
    int draw(int, int) override { return value; }
};

} // namespace platform
