#include "onair_studio/engine/playout/Deck.hxx"

namespace fx {
namespace {
// File-local, so that a second target building this file links beside the first.
[[maybe_unused]] int airTimes()
{
    return DeckState{}.deck;
}
} // namespace
} // namespace fx
