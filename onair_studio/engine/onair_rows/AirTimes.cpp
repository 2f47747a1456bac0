/*
 * Keeps seven panel times, each tied to the record it was worked out for, and moves them along as
 * the studio plays: start() fills them at START, advance() shifts them on each cursor move, and
 * startHeld() and followRenumberedRows() carry a time over to an item no row holds. timeOf() finds
 * a time by its record, so texts() can show each stored time on whatever line its row now stands
 * on, and count the rows after the on-air one forward from it. advance() scrolls while the end
 * marker is far and hands over to advanceNearEnd() once it is within three rows.
 */
#include "onair_studio/engine/onair_rows/AirTimes.h"

#include "studio_common/TimeText.h"

namespace kelvo {
namespace {

bool isEndAt(const std::vector<AirRow>& rows, std::size_t i)
{
    // A list without trailer rows ends where its rows end.
    return i >= rows.size() || rows[i].kind == PlaylistRowKind::EndMarker;
}

bool isMarker(const AirRow& row)
{
    return row.kind == PlaylistRowKind::EndMarker || row.kind == PlaylistRowKind::CreatedMarker;
}

std::optional<int> plus(const std::optional<int>& time, int seconds)
{
    // An empty time stays empty, so one unknown start blanks every sum counted on from it.
    return time ? std::optional<int>(*time + seconds) : std::nullopt;
}

} // namespace

void AirTimes::reset()
{
    m_panels.fill(std::nullopt);
    m_rows.fill(0);
    m_ahead = false;
    m_heldRow = 0;
    m_heldTime.reset();
}

void AirTimes::startHeld(int now)
{
    m_ahead = true;
    m_heldRow = kHeldItem;
    m_heldTime = now;
}

void AirTimes::followRenumberedRows(const Renumbering& newNumber)
{
    const auto follow = [&](std::uint32_t recNo) { return recNo == 0 ? 0 : newNumber(recNo); };
    for (int line = 1; line <= kLines; ++line) {
        const std::uint32_t now = follow(row(line));
        // A line whose row left the list gives its time to the held item and is unbound, so
        // texts() still finds that time through kHeldItem.
        if (now == kHeldItem && P(line)) {
            m_heldRow = kHeldItem;
            m_heldTime = P(line);
        }
        row(line) = now == kHeldItem ? 0 : now;
    }
    const auto rowOnly = [&](std::uint32_t recNo) {
        const std::uint32_t now = follow(recNo);
        return now == kHeldItem ? 0 : now;
    };
    m_savedRow3 = rowOnly(m_savedRow3);
    m_savedRow4 = rowOnly(m_savedRow4);
    // The held item stays held unless a row holds it again.
    const std::uint32_t held = follow(m_heldRow);
    // A real record always takes its new number, even 0; kHeldItem takes one only when newNumber
    // finds it as a row again, and otherwise stays held.
    if (m_heldRow != kHeldItem || held != 0)
        m_heldRow = held;
}

void AirTimes::assignRows(int line, const std::vector<AirRow>& rows, std::size_t first)
{
    for (int k = line; k <= kLines; ++k) {
        const std::size_t i = first + std::size_t(k - line);
        row(k) = i < rows.size() ? rows[i].recNo : 0;
    }
}

std::optional<int> AirTimes::timeOf(std::uint32_t recNo) const
{
    // The first line holding both the record and a time wins; record 0 never matches.
    for (std::size_t i = 0; i < m_panels.size(); ++i)
        if (recNo != 0 && m_rows.at(i) == recNo && m_panels.at(i))
            return m_panels.at(i);
    if (recNo != 0 && recNo == m_heldRow)
        return m_heldTime;
    return std::nullopt;
}

std::array<QString, AirTimes::kLines> AirTimes::texts(const std::vector<AirRow>& gridRows,
                                                      int onAir,
                                                      const std::optional<AirRow>& held) const
{
    std::array<QString, kLines> out;
    out.fill(secondsToTimeText(0));
    // The first line after the item on air: a held item stands on none.
    const int ahead = held ? onAir : onAir + 1;
    const bool onAirInView = held || (onAir >= 0 && onAir < int(gridRows.size()));
    // The time the next row starts, counted on from the item on air.
    std::optional<int> next = held ? plus(timeOf(kHeldItem), held->seconds) : std::nullopt;
    for (int i = 0; i < std::min<int>(kLines, int(gridRows.size())); ++i) {
        const AirRow& r = gridRows[std::size_t(i)];
        std::optional<int> time;
        // Past the on-air row, and only while it is in view and m_ahead is set, times count on
        // from next; other rows, and all rows up to it, show the stored time of their own record.
        if (i >= ahead && m_ahead && onAirInView)
            time = r.kind == PlaylistRowKind::EndMarker ? std::nullopt : next;
        else if (!isMarker(r))
            time = timeOf(r.recNo);
        if (isMarker(r))
            time.reset();
        // Example: the on-air row started at 36000 and runs 180 s, so the next row shows 36180,
        // and that row's 200 s gives 36380 for the one after; a created marker passes next on
        // unchanged.
        if ((!held && i == onAir) || (i >= ahead && time))
            next = plus(time, r.seconds);
        if (r.kind == PlaylistRowKind::EndMarker && i >= ahead)
            next.reset();
        if (time)
            out.at(std::size_t(i)) = secondsToTimeText(*time);
    }
    return out;
}

QString AirTimes::text(int line) const
{
    return secondsToTimeText(panel(line).value_or(0));
}

void AirTimes::start(const std::vector<AirRow>& rows, int now)
{
    assignRows(1, rows);
    m_ahead = true;
    RowsAhead = 8;
    P(1) = now;
    if (!isEndAt(rows, 0))
        RowsAhead = 1;
    else
        P(1).reset();
    // Each line starts when the one above ends; when the first row is no end marker, RowsAhead
    // ends as the number of rows before the end marker, at most 7. Example: A (180 s), B (200 s),
    // end marker give P(1) = now, P(2) = now + 180 and RowsAhead 2.
    for (int k = 1; k <= 6; ++k) {
        if (isEndAt(rows, std::size_t(k - 1)))
            break;
        P(k + 1) = plus(P(k), rows[std::size_t(k - 1)].seconds);
        if (!isEndAt(rows, std::size_t(k)))
            RowsAhead = k + 1;
        else if (k == 1)
            P(2).reset();
    }
    for (int k = 6; k >= 1; --k)
        if (RowsAhead <= k)
            P(k + 1).reset();
    if (RealignAfterMove && RowsAhead >= 1 && RowsAhead <= 4) {
        // The grid shows the list's last rows: the times move down.
        const auto computed = m_panels;
        const auto computedRows = m_rows;
        m_panels.fill(std::nullopt);
        m_rows.fill(0);
        for (int j = 1; j <= RowsAhead; ++j) {
            P(j + 5 - RowsAhead) = computed.at(std::size_t(j - 1));
            row(j + 5 - RowsAhead) = computedRows.at(std::size_t(j - 1));
        }
        RealignAfterMove = false;
    }
}

void AirTimes::startAfterShuffleMove(int now, std::uint32_t onAir)
{
    reset();
    P(2) = now;
    row(2) = onAir;
    RealignShuffleAfterMove = false;
}

void AirTimes::advance(const std::vector<AirRow>& rows, int now)
{
    if (isEndAt(rows, 0)) {
        P(6).reset();
        P(7).reset();
        if (RowsAhead >= 2 && RowsAhead <= 4)
            P(RowsAhead + 1).reset();
        return;
    }
    const auto dur = [&](std::size_t i) { return rows[i].seconds; };

    m_ahead = true;
    P(3) = now + dur(0);
    assignRows(3, rows, 1);
    int d = 0; // 0: no end marker within four rows
    for (int j = 1; j <= 4; ++j) {
        if (isEndAt(rows, std::size_t(j))) {
            d = j;
            break;
        }
        P(3 + j) = plus(P(2 + j), dur(std::size_t(j)));
    }
    const std::size_t last = std::min<std::size_t>(5, rows.size() - 1);
    if (isMarker(rows[last]))
        P(7).reset();
    const bool farEnd = d == 0 || d >= 4;
    const std::size_t back = (farEnd && last > 0) ? last - 1 : last;
    if (isMarker(rows[back]))
        P(6).reset();

    if (farEnd) {
        if (AirTimesAdvanced) {
            P(1) = P(2);
            row(1) = row(2);
        } else {
            AirTimesAdvanced = true;
        }
        P(2) = now;
        row(2) = rows[0].recNo;
    } else {
        advanceNearEnd(rows, d, now);
    }
}

// The end marker stands d rows ahead (1 to 3): the times count towards it.
void AirTimes::advanceNearEnd(const std::vector<AirRow>& rows, int d, int now)
{
    const auto dur = [&](std::size_t i) { return rows[i].seconds; };
    const std::uint32_t onAir = rows[0].recNo;
    // Near the end the grid stops scrolling: assignRows(L - d) puts the end marker on line L,
    // which is 6 when RowsAhead is 5 or more and RowsAhead + 1 below that, and the on-air row
    // walks down towards it.
    if (RowsAhead >= 5) {
        assignRows(6 - d, rows);
        if (d == 3) {
            P(3) = now;
            m_savedAirTime3 = now;
            m_savedRow3 = onAir;
            P(4) = now + dur(0);
            P(5) = plus(P(4), dur(1));
        } else if (d == 2) {
            P(3) = m_savedAirTime3;
            row(3) = m_savedRow3;
            P(4) = now;
            m_savedAirTime4 = now;
            m_savedRow4 = onAir;
            P(5) = now + dur(0);
        } else {
            P(3) = m_savedAirTime3;
            row(3) = m_savedRow3;
            P(4) = m_savedAirTime4;
            row(4) = m_savedRow4;
            P(5) = now;
        }
    } else if (RowsAhead == 4) {
        P(5).reset();
        assignRows(5 - d, rows);
        if (d == 3) {
            P(2) = now;
        } else if (d == 2) {
            P(3) = now;
            m_savedAirTime3 = now;
            m_savedRow3 = onAir;
            P(4) = now + dur(0);
        } else {
            P(4) = now;
            P(3) = m_savedAirTime3;
            row(3) = m_savedRow3;
        }
    } else if (RowsAhead == 3) {
        if (d == 2) {
            P(2) = now;
            P(4).reset();
        } else if (d == 1) {
            P(3) = now;
            P(4).reset();
        }
        if (d <= 2)
            assignRows(4 - d, rows);
    } else if (RowsAhead == 2 && d == 1) {
        P(2) = now;
        P(3).reset();
        assignRows(2, rows);
    }
}

} // namespace kelvo
