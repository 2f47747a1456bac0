/*
 * shell passes on captureSide's value, which in turn comes from configNodes.
 */
#include "broadcaster/shell/core/CaptureSide.h"

namespace fx {
int shell()
{
    return captureSide();
}
} // namespace fx
