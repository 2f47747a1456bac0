/*
 * captureSide returns configNodes, reached through the IConfigDoc header that its own header
 * includes.
 */
#include "broadcaster/shell/core/CaptureSide.h"

namespace fx {
int captureSide()
{
    return configNodes();
}
} // namespace fx
