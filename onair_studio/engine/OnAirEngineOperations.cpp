/*
 * On each operations tick, measures the playout's dynamic level and hands exclusive play to a deck
 * that has played past its first second alone while no fade-out runs. The other decks are
 * silenced. A requested shuffle top-up or shuffle start then runs once the playlist is not busy.
 */
#include "onair_studio/engine/OnAirEngine.h"
#include "platform/media/MediaPlayer.h"

namespace kelvo {

void OnAirEngine::TimerOperationsTimer()
{
    guarded([&] {
        m_playout.measureDynamic();
        const bool anyFadeOut = D(1).FadeOut || D(2).FadeOut || D(3).FadeOut;
        for (int n = 1; n <= kDecks; ++n) {
            const bool othersSilent = [&] {
                for (int m = 1; m <= kDecks; ++m)
                    if (m != n && m_decks.playing(m))
                        return false;
                return true;
            }();
            // Exclusive stops the same deck from claiming again on later ticks until nothing plays
            // and it is cleared.
            if (m_decks.player(n).position() > 1.0 && m_decks.playing(n) && othersSilent &&
                !D(n).Exclusive && !anyFadeOut) {
                if (play().ShuffleMode && play().PlayoutRunning)
                    m_shuffle.requestTopUp();
                for (int m = 1; m <= kDecks; ++m) {
                    D(m).Exclusive = m == n;
                    if (m != n) {
                        m_decks.SetPlayerVolume(m, 0);
                        m_decks.setSlider(m, 0);
                    }
                }
                play().ManualFade = false;
            }
        }
        // While the editor holds the playlist the top-up waits for a later tick.
        if (m_shuffle.takeTopUp(play().PlaylistBusy) && play().ShuffleMode)
            TopUpShuffle();
        if (!m_decks.anyPlaying())
            for (auto& deck : m_decks.all())
                deck.Exclusive = false;
        if (play().ShuffleStartRequest && !play().PlaylistBusy) {
            play().ShuffleStartRequest = false;
            StartShuffle();
        }
    });
}

} // namespace kelvo
