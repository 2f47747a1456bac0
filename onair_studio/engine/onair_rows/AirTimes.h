#pragma once

#include "studio_common/PlaylistTable.h"

#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace kelvo {

// One playlist row as the air times see it: its kind and how long it plays
// from its cue-in to its cue-out, in whole seconds (never negative).
struct AirRow
{
    PlaylistRowKind kind = PlaylistRowKind::Item;
    int seconds = 0;
};

// The seven air-time panels beside the playlist grid and the state that
// aligns them with the grid's lines. Times are seconds of the day (past
// midnight they grow beyond 86400); an empty panel shows "00:00:00".
class AirTimes
{
public:
    static constexpr int kLines = 7;

    // All panels empty; after start-up, Load Playlist and the shuffle start.
    void reset();
    // START: rows are the cursor row and the rows after it, in table order.
    void start(const std::vector<AirRow>& rows, int now);
    // START after Prior or Next in shuffle mode.
    void startAfterShuffleMove(int now);
    // After the cursor moved to R: rows are R and up to five rows after it.
    void advance(const std::vector<AirRow>& rows, int now);

    // line from 1 to 7.
    std::optional<int> panel(int line) const { return m_panels.at(line - 1); }
    QString text(int line) const;

    int RowsAhead = 8;
    bool AirTimesAdvanced = false;
    bool RealignAfterMove = false;
    bool RealignShuffleAfterMove = false;

private:
    void advanceNearEnd(const std::vector<AirRow>& rows, int d, int now);
    std::optional<int>& P(int line) { return m_panels.at(line - 1); }

    std::array<std::optional<int>, kLines> m_panels{};
    std::optional<int> m_savedAirTime3;
    std::optional<int> m_savedAirTime4;
};

} // namespace kelvo
