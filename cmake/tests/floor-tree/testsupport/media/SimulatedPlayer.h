/*
 * Declares simulatedPosition. The clock test includes this header.
 */
#pragma once

namespace fx {
int simulatedPosition();
}
