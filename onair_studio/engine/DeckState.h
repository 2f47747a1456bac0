#pragma once

namespace kelvo {

// The ramp and playout flags of one main deck.
struct DeckState
{
    bool FadeIn = false;
    bool FadeOut = false;
    bool CueInPassed = false;
    bool Drop = false;
    int FadeOutSecs = 0;
    bool HoldNearEnd = false;
    bool Exclusive = false;
    // The deck plays the current row and may end it by itself: a deck that
    // stops before its cue-out then counts as having reached it. Cleared
    // whenever the studio itself silences or fades the deck.
    bool OwnsRow = false;
    bool SeenBusy = false;
};

} // namespace kelvo
