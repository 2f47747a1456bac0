#pragma once

#include "onair_studio/engine/playout/DeckState.h"
