#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace kelvo {

class Clock;
class OnAirCursor;
class OnAirPlayout;
class OnAirStartup;
class ShufflePlay;
struct AudioItem;
struct PlayFlags;
namespace dbase {
class Session;
}

// The on-air row found again when the list changed under it: after an
// editor change, and when another program put a new file in the current
// playlist's place.
class ListFollower
{
public:
    // Runs work under the studio's guard.
    using Guarded = std::function<void(const std::function<void()>&)>;

    struct Services
    {
        OnAirCursor& rows;
        OnAirPlayout& playout;
        ShufflePlay& shuffle;
        const OnAirStartup& startup;
        dbase::Session& session;
        const Clock& clock;
        std::function<void(const QString&)> tell;
        Guarded guarded;
    };

    explicit ListFollower(Services services);

    // After an editor change: the on-air row found again. onAirRecord is
    // where the editor's exchanges left the item on air (0: where the cursor
    // stands); only when that row no longer holds it (the table was
    // rewritten) is it looked for by its ARTIST and TITLE.
    void RelocateOnAirRow(std::uint32_t onAirRecord);
    // The item on air plays on to its end: found in the new list, it goes on
    // as that row; not found, it is held and the new list follows from its
    // first row. With nothing on air the new list is as if loaded. A new
    // file that cannot be read yet (another program holds its lock: stopped,
    // or cut off from the file server) is tried once a second, never waited
    // for; meanwhile the list the studio has plays on.
    void followReplacedPlaylist();

private:
    // Why the new list is not followed yet, told once while it waits.
    void waitForNewList(const QString& why);
    // wasOnAir: an item of the studio was on air when the new list came.
    void followNewList(bool wasOnAir);
    // Where the item on air stood in the old list: its row's place from 0,
    // and its record (AirTimes::kHeldItem for a held item).
    struct OnAirPlace
    {
        int position = 0;
        std::uint32_t record = 0;
    };
    // after: what the message line adds (the end of shuffle mode).
    void followReplacedWhileOnAir(const AudioItem& item, OnAirPlace was, const QString& after);
    PlayFlags& play();
    void tell(const QString& text) { m_s.tell(text); }

    Services m_s;
    std::int64_t m_nextTryMs = 0;
    bool m_toldWaiting = false;
    // Whether an item was on air when the new list that waits came.
    std::optional<bool> m_onAirAtHandOver;
};

} // namespace kelvo
