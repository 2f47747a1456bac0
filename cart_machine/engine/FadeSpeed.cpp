#include "cart_machine/engine/FadeSpeed.h"

#include <algorithm>
#include <cmath>

namespace kelvo {

int clampFadeSpeed(int speed)
{
    return std::clamp(speed, kFadeSpeedMin, kFadeSpeedMax);
}

int fadeStep(int speed)
{
    return static_cast<int>(std::nearbyint(100.0 / clampFadeSpeed(speed)));
}

} // namespace kelvo
