/*
 * simulatedPosition always returns zero, whatever the caller has done before.
 */
#include "testsupport/media/SimulatedPlayer.h"

namespace fx {
int simulatedPosition()
{
    return 0;
}
} // namespace fx
