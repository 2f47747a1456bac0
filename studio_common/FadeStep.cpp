/*
 * Turns a fade length into a tick step; 3 seconds gives 33.
 */
#include "studio_common/FadeStep.h"

#include <cmath>

namespace kelvo {

int fadeStep(int seconds)
{
    return static_cast<int>(std::nearbyint(100.0 / seconds));
}

} // namespace kelvo
