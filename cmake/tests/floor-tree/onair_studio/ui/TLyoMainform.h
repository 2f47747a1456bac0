/*
 * Declares showMainform and includes OnAirEngine.h, so includers also see onAirTick.
 */
#pragma once

#include "onair_studio/engine/OnAirEngine.h"

namespace fx {
int showMainform();
}
