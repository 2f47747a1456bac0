/*
 * CartFace holds one DeckState, whose deck starts at zero unless it is set.
 */
#pragma once

#include "onair_studio/engine/playout/DeckState.h"

namespace fx {
struct CartFace
{
    DeckState deck;
};
} // namespace fx
