#pragma once

namespace platform {

// A whole number drawn from [low, high].
class RandomDraw {
public:
    virtual ~RandomDraw() = default;
    virtual int draw(int low, int high) = 0;
};

class SystemRandomDraw final : public RandomDraw {
public:
    int draw(int low, int high) override;
};

} // namespace platform
