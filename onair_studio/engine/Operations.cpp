/*
 * On each operations tick, first writes the measured length of a dynamic item once its player
 * knows it. It then hands exclusive play to a deck that has played past its first second alone
 * while no fade-out runs, silencing the others. Last, it runs a requested shuffle top-up or
 * shuffle start when the playlist is not busy.
 */
#include "onair_studio/engine/OnAirEngine.h"
#include "platform/dbase/Cursor.h"
#include "platform/media/MediaPlayer.h"
#include "studio_common/TMP3Data.h"
#include "studio_common/TimeText.h"

namespace kelvo {

void OnAirEngine::TimerOperationsTimer()
{
    guarded([&] {
        // While the deck, current deck and record number noted at the start do not match, or no
        // duration is known yet, DynamicPending stays set for a later tick.
        if (m_play.DynamicPending && tableReady()) {
            const int n = m_dynamicDeck;
            const double duration = player(n).duration();
            // The measurement belongs to the row and deck that started it.
            if (duration > 0 && m_play.CurrentDeck == n && playing(n) &&
                table().recNo() == m_dynamicRecNo) {
                const QString measured = secondsToTimeText(duration);
                // The row is written only when the measured text differs; TIME and FADEOUTPOS both
                // take it, and the working values reload from the posted row.
                if (field("TIME") != measured) {
                    table().edit();
                    table().setFieldText(QStringLiteral("TIME"), measured);
                    table().setFieldText(QStringLiteral("FADEOUTPOS"), measured);
                    table().post();
                    reloadWorking();
                }
                m_play.DynamicPending = false;
            }
        }
        const bool anyFadeOut = D(1).FadeOut || D(2).FadeOut || D(3).FadeOut;
        for (int n = 1; n <= kDecks; ++n) {
            const bool othersSilent = [&] {
                for (int m = 1; m <= kDecks; ++m)
                    if (m != n && playing(m))
                        return false;
                return true;
            }();
            // Exclusive keeps a deck from claiming again on later ticks; it is reset once nothing
            // plays.
            if (player(n).position() > 1.0 && playing(n) && othersSilent && !D(n).Exclusive &&
                !anyFadeOut) {
                if (m_play.ShuffleMode && m_play.PlayoutRunning)
                    m_shuffle.requestTopUp();
                for (int m = 1; m <= kDecks; ++m) {
                    D(m).Exclusive = m == n;
                    if (m != n) {
                        SetPlayerVolume(m, 0);
                        m_slider.at(std::size_t(m - 1)) = 0;
                    }
                }
                m_play.ManualFade = false;
            }
        }
        // While the editor holds the playlist the top-up waits for a later tick.
        if (m_shuffle.takeTopUp(m_play.PlaylistBusy) && m_play.ShuffleMode)
            TopUpShuffle();
        if (!anyPlaying())
            for (auto& deck : m_decks)
                deck.Exclusive = false;
        if (m_play.ShuffleStartRequest && !m_play.PlaylistBusy) {
            m_play.ShuffleStartRequest = false;
            StartShuffle();
        }
    });
}

} // namespace kelvo
