/*
 * onAirTick adds audioItems, reportLines and the deck of a default DeckState, which is zero.
 */
#include "onair_studio/engine/OnAirEngine.h"

#include "library_search/engine/ReportLayout.h"

namespace fx {
int onAirTick()
{
    return audioItems() + reportLines() + DeckState{}.deck;
}
} // namespace fx
