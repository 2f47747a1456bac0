#include "onair_studio/engine/onair_rows/AirTimes.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

constexpr int kTen = 10 * 3600;

std::vector<AirRow> items(int count, int seconds = 180, bool trailer = true)
{
    std::vector<AirRow> rows(std::size_t(count), AirRow{PlaylistRowKind::Item, seconds});
    if (trailer) {
        rows.push_back({PlaylistRowKind::EndMarker, 0});
        rows.push_back({PlaylistRowKind::CreatedMarker, 0});
    }
    return rows;
}

QStringList texts(const AirTimes& air)
{
    QStringList out;
    for (int line = 1; line <= AirTimes::kLines; ++line)
        out << air.text(line);
    return out;
}

std::vector<AirRow> from(const std::vector<AirRow>& rows, std::size_t first, std::size_t count)
{
    return {rows.begin() + long(first), rows.begin() + long(std::min(rows.size(), first + count))};
}

TEST(AirTimes, TenThreeMinuteItemsFromTenOClockAndTheFirstAdvance)
{
    const auto list = items(10);
    AirTimes air;
    air.start(from(list, 0, 8), kTen);
    EXPECT_EQ(texts(air), (QStringList{"10:00:00", "10:03:00", "10:06:00", "10:09:00", "10:12:00",
                                       "10:15:00", "10:18:00"}));
    air.advance(from(list, 1, 6), kTen + 181);
    EXPECT_EQ(texts(air), (QStringList{"10:00:00", "10:03:01", "10:06:01", "10:09:01", "10:12:01",
                                       "10:15:01", "10:18:01"}));
    air.advance(from(list, 2, 6), kTen + 362);
    EXPECT_EQ(air.text(1), "10:03:01");
    EXPECT_EQ(air.text(2), "10:06:02");
}

TEST(AirTimes, ThreeItemsFillThreeLinesAndAdvanceDownTheGrid)
{
    const auto list = items(3);
    AirTimes air;
    air.start(from(list, 0, 8), kTen);
    EXPECT_EQ(texts(air), (QStringList{"10:00:00", "10:03:00", "10:06:00", "00:00:00", "00:00:00",
                                       "00:00:00", "00:00:00"}));
    EXPECT_EQ(air.RowsAhead, 3);
    air.advance(from(list, 1, 6), kTen + 180);
    EXPECT_EQ(air.text(2), "10:03:00");
    EXPECT_EQ(air.text(4), "00:00:00");
    air.advance(from(list, 2, 6), kTen + 360);
    EXPECT_EQ(air.text(3), "10:06:00");
}

TEST(AirTimes, NearTheEndOfALongListTheTimeMovesDownTheLines)
{
    const auto list = items(10);
    AirTimes air;
    air.start(from(list, 0, 8), kTen);
    for (std::size_t r = 1; r <= 6; ++r)
        air.advance(from(list, r, 6), kTen + int(r) * 180);
    // Row 7 of 10: the end marker is three rows on; the clock goes to line 3.
    air.advance(from(list, 7, 6), kTen + 7 * 180);
    EXPECT_EQ(air.text(3), "10:21:00");
    EXPECT_EQ(air.text(4), "10:24:00");
    EXPECT_EQ(air.text(6), "00:00:00");
    EXPECT_EQ(air.text(7), "00:00:00");
    air.advance(from(list, 8, 6), kTen + 8 * 180);
    EXPECT_EQ(air.text(3), "10:21:00");
    EXPECT_EQ(air.text(4), "10:24:00");
    air.advance(from(list, 9, 6), kTen + 9 * 180);
    EXPECT_EQ(air.text(5), "10:27:00");
}

TEST(AirTimes, LiveBreakLengthAndMidnightAndNoNegativeDurations)
{
    std::vector<AirRow> list = {
        {PlaylistRowKind::Item, 300},    {PlaylistRowKind::LiveBreak, 150},
        {PlaylistRowKind::Item, 0},      {PlaylistRowKind::Item, 60},
        {PlaylistRowKind::EndMarker, 0}, {PlaylistRowKind::CreatedMarker, 0}};
    AirTimes air;
    air.start(list, 23 * 3600 + 58 * 60);
    EXPECT_EQ(air.text(2), "00:03:00");
    EXPECT_EQ(air.text(3), "00:05:30");
    EXPECT_EQ(air.text(4), "00:05:30");
}

TEST(AirTimes, PriorThenStartWithTwoItemsLeftShowsThemOnLinesFourAndFive)
{
    const auto list = items(10);
    AirTimes air;
    air.RealignAfterMove = true;
    air.start(from(list, 8, 8), kTen);
    EXPECT_EQ(texts(air), (QStringList{"00:00:00", "00:00:00", "00:00:00", "10:00:00", "10:03:00",
                                       "00:00:00", "00:00:00"}));
    EXPECT_FALSE(air.RealignAfterMove);
}

TEST(AirTimes, AListWithoutTrailerRowsEndsWhereItsRowsEnd)
{
    AirTimes air;
    air.start(items(2, 60, false), kTen);
    EXPECT_EQ(air.RowsAhead, 2);
    EXPECT_EQ(air.text(2), "10:01:00");
    EXPECT_EQ(air.text(3), "00:00:00");
    air.advance(from(items(2, 60, false), 1, 6), kTen + 60);
    EXPECT_EQ(air.text(2), "10:01:00");
}

} // namespace
} // namespace kelvo
