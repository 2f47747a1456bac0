#pragma once

namespace fx {
struct DeckState
{
    int deck = 0;
};
} // namespace fx
