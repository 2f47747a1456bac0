/*
 * Clamps a fade speed into 1 to 20, so 0 gives 1.
 */
#include "cart_machine/engine/FadeSpeed.h"

#include <algorithm>
#include <cmath>

namespace kelvo {

int clampFadeSpeed(int speed)
{
    return std::clamp(speed, kFadeSpeedMin, kFadeSpeedMax);
}

} // namespace kelvo
