#pragma once

#include "studio_common/AudioItem.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace kelvo {

class Notifier;
class OnAirCursor;
class OnAirPlayout;
class OnAirStartup;
class ShufflePlay;
class ShuffleRotation;
class TMP3Data;
struct PlayFlags;
namespace dbase {
struct Bookmark;
}

// Shuffle play as the studio runs it: a new list of seven picks and the
// trailer, the top-up that keeps seven items from the one on air, and the
// reclaim of the rows the top-ups marked deleted.
class ShuffleRun
{
public:
    struct Services
    {
        ShufflePlay& shuffle;
        ShuffleRotation& rotation;
        OnAirCursor& rows;
        OnAirPlayout& playout;
        OnAirStartup& startup;
        TMP3Data& data;
        Notifier& notifier;
        std::function<void(const QString&)> tell;
    };

    // The moments between the file changes of a reclaim (reclaimDeletedRows()),
    // each one a kill could come at.
    enum class ReclaimStep
    {
        ListWritten,  // the new list beside the old one
        RowStaged,    // the recovery row names the on-air row in either list
        ListReplaced, // the new list in the old one's place
        RowFollowed,  // the recovery row names the new list's row only
    };

    explicit ShuffleRun(Services services);

    // "Shuffle On/Off".
    void toggleMode();
    // "Shuffle Manager" closed: start asks for a new shuffle list, which the
    // next operations tick builds; the rotation is kept either way.
    void managerClosed(bool start);
    // The operations tick's part: a top-up that is due, then a start asked for.
    void topUpWhenDue();
    // An item to play past the list's end while a new list that took its
    // place cannot be read yet: the old list takes no rows, and shuffle play
    // never lets the studio fall silent. Its file is in an audio folder;
    // nothing when the rotation gives no such item.
    std::optional<AudioItem> pickPastEnd();
    void startWhenRequested();
    // A new file in the current playlist's place: every cursor on it reads
    // the new one, none goes on reading or writing the one replaced.
    void reopenCurrentPlaylist();

    void setProgressObserver(std::function<void(int)> observer)
    {
        m_shuffleProgress = std::move(observer);
    }
    void setReclaimObserver(std::function<void(ReclaimStep)> observer)
    {
        m_reclaimObserver = std::move(observer);
    }
    // Shared with each open editor: while one holds it, no reclaim renumbers rows.
    const std::shared_ptr<const void>& editorMark() const { return m_editorMark; }

private:
    void StartShuffle();
    void TopUpShuffle();
    // The picks owed and the trailer after them, under one try of the
    // list's lock: another program holding it (stopped, or cut off from its
    // file server) never holds up playout, and the top-up is tried again at
    // the next tick. False, with nothing written, while it holds it.
    bool addPicks(const dbase::Bookmark& onAir, int owed);
    // Rows the top-ups marked deleted, once they outnumber the live ones,
    // leave the working playlist while no other program has it open; every
    // record number the studio keeps follows its row.
    void reclaimDeletedRows();
    void reclaimStep(ReclaimStep step);
    bool ResetCurrentPlaylist();
    // One pick, true when it added a row; a bad library row spoils that pick only.
    bool shufflePick();
    void showShuffleProgress(int value);
    PlayFlags& play();
    void tell(const QString& text) { m_s.tell(text); }

    Services m_s;
    std::function<void(int)> m_shuffleProgress;
    std::function<void(ReclaimStep)> m_reclaimObserver;
    std::shared_ptr<const void> m_editorMark = std::make_shared<int>();
    // Picks past the list's end were told for the new list that waits.
    bool m_toldPastEnd = false;
    // Told once while the list cannot take the picks.
    bool m_toldListHeld = false;
};

} // namespace kelvo
