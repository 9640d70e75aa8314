#pragma once

#include "platform/random_draw.h"

#include <QList>

#include <utility>

namespace platform {

// Always draws the same number, and keeps the range each draw asked for: a draw outside
// that range is no draw of it, so it answers the range's low end then.
class FixedRandomDraw final : public RandomDraw {
public:
    explicit FixedRandomDraw(int drawn = 1)
        : value(drawn) {}
    int value;
    QList<std::pair<int, int>> ranges;
    int draw(int low, int high) override {
        ranges.append({low, high});
        return value >= low && value <= high ? value : low;
    }
};

} // namespace platform
