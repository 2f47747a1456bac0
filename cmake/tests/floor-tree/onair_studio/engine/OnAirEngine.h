/*
 * Declares onAirTick and includes DeckState and AudioItem for every file that includes it.
 */
#pragma once

#include "onair_studio/engine/playout/DeckState.h"
#include "studio_common/AudioItem.h"

namespace fx {
int onAirTick();
}
