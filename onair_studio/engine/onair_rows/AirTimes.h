#pragma once

#include "studio_common/PlaylistTable.h"

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace kelvo {

// One playlist row as the air times see it: its kind and how long it plays
// from its cue-in to its cue-out, in whole seconds (never negative), and its
// record (0 where it does not matter).
struct AirRow
{
    PlaylistRowKind kind = PlaylistRowKind::Item;
    int seconds = 0;
    std::uint32_t recNo = 0;
};

// The seven air-time panels beside the playlist grid and the state that
// aligns them with the grid's lines. Times are seconds of the day (past
// midnight they grow beyond 86400); an empty panel shows "00:00:00". Each
// panel also knows the row it was worked out for, so that every row shows
// its own time however other programs moved the rows under the grid.
class AirTimes
{
public:
    static constexpr int kLines = 7;
    // Stands for the item on air while no row of the list holds it: it left
    // with a list another program replaced, or it is a pick played while a
    // new list waits to be read.
    static constexpr std::uint32_t kHeldItem = 0xFFFFFFFF;
    using Renumbering = std::function<std::uint32_t(std::uint32_t)>;

    // All panels empty; after start-up, Load Playlist and the shuffle start.
    void reset();
    // START: rows are the cursor row and the rows after it, in table order.
    void start(const std::vector<AirRow>& rows, int now);
    // START after Prior or Next in shuffle mode, on the row onAir.
    void startAfterShuffleMove(int now, std::uint32_t onAir);
    // After the cursor moved to R: rows are R and up to five rows after it.
    void advance(const std::vector<AirRow>& rows, int now);
    // An item that stands on no row came on air (see kHeldItem).
    void startHeld(int now);
    // The rows got new record numbers: newNumber(old), 0 for a row gone,
    // kHeldItem for the row on air whose item left the list. Each time
    // stays with its row.
    void followRenumberedRows(const Renumbering& newNumber);

    // line from 1 to 7, as the panels were laid out for the grid's lines.
    std::optional<int> panel(int line) const { return m_panels.at(line - 1); }
    QString text(int line) const;
    // What the grid's lines show: gridRows are the rows on its lines from
    // the first (fewer at the list's end), onAir the index among them of the
    // row on air (outside them when it is not in view). Rows up to the one on
    // air show the time they started; the rows after it the time they will
    // start, worked out from the rows as they stand now. With a held item
    // on air (one no row holds), onAir is the line of the row that follows
    // it, and the rows from there on count on from the held item.
    std::array<QString, kLines> texts(const std::vector<AirRow>& gridRows, int onAir,
                                      const std::optional<AirRow>& held = std::nullopt) const;

    int RowsAhead = 8;
    bool AirTimesAdvanced = false;
    bool RealignAfterMove = false;
    bool RealignShuffleAfterMove = false;

private:
    void advanceNearEnd(const std::vector<AirRow>& rows, int d, int now);
    std::optional<int>& P(int line) { return m_panels.at(line - 1); }
    // The row whose time the panel of a line holds.
    std::uint32_t& row(int line) { return m_rows.at(line - 1); }
    // The panel lines from line on belong to the rows from rows[first] on.
    void assignRows(int line, const std::vector<AirRow>& rows, std::size_t first = 0);
    std::optional<int> timeOf(std::uint32_t recNo) const;

    std::array<std::optional<int>, kLines> m_panels{};
    std::array<std::uint32_t, kLines> m_rows{};
    // The rows after the one on air have times to come (not after a shuffle
    // move's START, which shows the row on air alone).
    bool m_ahead = false;
    std::optional<int> m_savedAirTime3;
    std::optional<int> m_savedAirTime4;
    std::uint32_t m_savedRow3 = 0;
    std::uint32_t m_savedRow4 = 0;
    // The held item's start (kHeldItem), or that of the row it was found as
    // again, beside the panels.
    std::uint32_t m_heldRow = 0;
    std::optional<int> m_heldTime;
};

} // namespace kelvo
