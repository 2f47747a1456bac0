#pragma once

#include <QString>
#include <optional>

namespace kelvo {

// The row a deck was given, as the operator and the broadcaster know it.
struct StartedItem
{
    QString artist;
    QString title;
    QString type;
    QString mpname;
    // The song's length for the broadcaster: the cue-out, or TIME when the
    // row plays to its end.
    QString duration;
};

// The ramp and playout flags of one main deck.
struct DeckState
{
    bool FadeIn = false;
    bool FadeOut = false;
    bool CueInPassed = false;
    bool Drop = false;
    int FadeOutSecs = 0;
    // The fade-out began at the manual speed and finishes at it.
    bool ManualFadeOut = false;
    bool HoldNearEnd = false;
    bool Exclusive = false;
    // The deck plays the current row and may end it by itself: a deck that
    // stops before its cue-out then counts as having reached it. Cleared
    // whenever the studio itself silences or fades the deck.
    bool OwnsRow = false;
    bool SeenBusy = false;
    // Started and not yet heard: announced once the player plays and its
    // position has moved from where the item began (audio was decoded),
    // reported as skipped when the player gives up first.
    std::optional<StartedItem> Starting;
    double StartPosition = 0.0;
    // Heard and still in its first seconds: a file that breaks off now, short
    // of its cue-out, is reported as skipped too.
    std::optional<StartedItem> Young;
    double PlayedTo = 0.0;
};

} // namespace kelvo
