#pragma once

#include "onair_studio/engine/onair_rows/AirTimes.h"
#include "studio_common/AudioItem.h"
#include "studio_common/PlaylistTable.h"

#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace kelvo {

class TMP3Data;
namespace dbase {
class Cursor;
class Session;
} // namespace dbase

// The current playlist's on-air row and the grid around it. The row on air
// is the data module's cursor; the grid reads its lines and looks ahead
// through a cursor of its own, so it never moves the on-air row. The row's
// working cue-out and fade-in follow every move.
class OnAirCursor
{
public:
    OnAirCursor(dbase::Session& session, TMP3Data& data);
    ~OnAirCursor();
    OnAirCursor(const OnAirCursor&) = delete;
    OnAirCursor& operator=(const OnAirCursor&) = delete;

    // The grid's cursor, once the data folder passed its check.
    void open();
    // A new file in the current playlist's place.
    void reopenGrid();
    // Another program put a new file in the current playlist's place (a
    // copy renamed over it); false while it is the file the studio reads,
    // and when the file is gone without a successor.
    bool listReplaced() const;

    dbase::Cursor& table() const;
    bool tableOpen() const;
    // Open, and holding at least one row.
    bool tableReady() const;
    // The on-air row's field; empty while no table is open.
    QString field(const char* name) const;
    PlaylistRowKind rowKind() const;

    // Every cursor move goes through these: the working values follow the row.
    // While an item is held, moveNext() leaves it for the row the cursor
    // stands on, which comes next.
    void moveNext();
    void movePrior();
    void moveFirst();
    void moveLast();
    void afterMove();
    void reloadWorking();

    // What hold or a drop makes of the row's cue-out and fade-in.
    const QString& workCueOut() const { return m_workCueOut; }
    void setWorkCueOut(const QString& value) { m_workCueOut = value; }
    const QString& workFadeInSp() const { return m_workFadeInSp; }
    void setWorkFadeInSp(const QString& value) { m_workFadeInSp = value; }
    // The on-air row's item as the cursor last came to it.
    void rememberItem();
    // False when the row was not found and the cursor went back where it stood.
    bool relocate(std::uint32_t onAirRecord);

    // The item on air went out of the list with the file another program
    // replaced: its fields stay what field() reads until the next advance,
    // and the cursor stands on the row that follows it.
    void hold(const std::optional<AudioItem>& item) { m_held = item; }
    bool holding() const { return m_held.has_value(); }
    // The fields of the item on air: the held one, or the cursor row's.
    AudioItem onAirItem() const;
    // The cursor on the row nearest to position (from 0) that holds the
    // item; on the first row when none does.
    bool findNear(const QString& artist, const QString& title, int position);

    int positionOf(std::uint32_t recNo) const;
    void gridVisit(int position);
    // The record's row and the rows after it come into view.
    void showAhead(std::uint32_t recNo, int rows);
    void resetGrid() { m_gridTop = 0; }
    // The cursor row on the grid's first line.
    void showAtTop();
    std::vector<AirRow> rowsFromCursor(int count) const;

    // Each grid row's ARTIST, TITLE, FADEOUTPOS, ENDTYPE, INTRO1 and record
    // (empty and 0 past the table's end).
    struct GridLine
    {
        QString artist, title, cue, endType, intro;
        std::uint32_t recNo = 0;
    };
    std::array<GridLine, AirTimes::kLines> gridLines() const;
    // The rows on the grid's lines as the air times see them.
    std::vector<AirRow> gridAirRows() const;
    // The cursor row's line (from 1); 0 while a held item is on air.
    int cursorLine() const;
    // The cursor row's line, also while a held item comes before it.
    int cursorRowLine() const;
    // The held item as the air times see it (recNo AirTimes::kHeldItem).
    std::optional<AirRow> heldAirRow() const;

private:
    AirRow airRowAtGridCursor() const;
    // The grid's cursor on the record, or where it stood when it is gone.
    void gridGoto(std::uint32_t recNo) const;
    QString tableField(const char* name) const;

    dbase::Session& m_session;
    TMP3Data& m_data;
    // The on-air row as the cursor last came to it: the editor's exchanges
    // may rewrite that row before the relocation finds the item again.
    QString m_onAirArtist;
    QString m_onAirTitle;
    QString m_workCueOut;
    QString m_workFadeInSp;
    std::optional<AudioItem> m_held;
    int m_gridTop = 0;
    mutable std::unique_ptr<dbase::Cursor> m_gridCursor;
};

} // namespace kelvo
