#include "platform/core/Clock.h"

namespace fx {
int clockNow()
{
    return 1;
}
} // namespace fx
