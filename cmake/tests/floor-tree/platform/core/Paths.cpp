#include "platform/core/Clock.h"

namespace fx {
int pathsRoot()
{
    return clockNow();
}
} // namespace fx
