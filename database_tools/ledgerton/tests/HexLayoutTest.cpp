/*
 * Checks the hex view's layout arithmetic: bytes per line for a width in cells, line counts, a
 * line's address, hex and character columns, and the memo line-count caption.
 */
#include "database_tools/ledgerton/engine/HexLayout.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

TEST(HexLayoutTest, BytesPerLineFollowTheWidthWithinOneAndSixteen)
{
    // Paired cases sit on each side of a boundary (74 and 73 cells with address and characters, 58
    // and 57 without characters); widths too small for one byte still give 1, and wider ones stop
    // at 16.
    const struct
    {
        int widthCells;
        bool address;
        bool characters;
        int bytes;
    } cases[] = {
        {74, true, true, 16},  {200, true, true, 16}, {73, true, true, 15}, {64, false, true, 16},
        {58, true, false, 16}, {57, true, false, 15}, {14, true, true, 1},  {3, true, true, 1},
        {0, false, false, 1},  {7, false, false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.widthCells << " " << c.address << c.characters);
        EXPECT_EQ(HexLayout::bytesPerLine(c.widthCells, c.address, c.characters), c.bytes);
    }
}

TEST(HexLayoutTest, LinesCountARemainderAsOneMore)
{
    const struct
    {
        qsizetype size;
        int perLine;
        int lines;
    } cases[] = {{0, 16, 0}, {1, 16, 1}, {16, 16, 1}, {20, 16, 2}, {20, 1, 20}, {33, 16, 3}};
    // A partial last line counts as a whole line; an empty buffer has none.
    for (const auto& c : cases)
        EXPECT_EQ(HexLayout::lineCount(c.size, c.perLine), c.lines) << c.size << "/" << c.perLine;
    EXPECT_EQ(HexLayout::visibleLines(200, 15), 14);
    EXPECT_EQ(HexLayout::visibleLines(10, 15), 1);
}

TEST(HexLayoutTest, ColumnsOfALine)
{
    EXPECT_EQ(HexLayout::addressText(0), QStringLiteral("00000000: "));
    EXPECT_EQ(HexLayout::addressText(16), QStringLiteral("00000010: "));
    EXPECT_EQ(HexLayout::addressText(0xABCDEF12), QStringLiteral("ABCDEF12: "));
    EXPECT_EQ(HexLayout::hexText(QByteArray("\x00\x0A\xFFz", 4)), QStringLiteral("00 0A FF 7A"));
    // Control bytes show as dots in the character column.
    EXPECT_EQ(HexLayout::charText(QByteArray("a\x09\x0D\x1F b\xE9", 7)), QStringLiteral("a... bé"));
    EXPECT_EQ(HexLayout::charColumnCell(16, true), 58);
    EXPECT_EQ(HexLayout::charColumnCell(4, false), 12);
}

TEST(HexLayoutTest, MemoLineCount)
{
    EXPECT_EQ(lineCountText(QString()), QStringLiteral("0 Lines"));
    EXPECT_EQ(lineCountText(QStringLiteral("one")), QStringLiteral("1 Line"));
    // A final newline starts no further line, but an empty line between others counts.
    EXPECT_EQ(lineCountText(QStringLiteral("one\n")), QStringLiteral("1 Line"));
    EXPECT_EQ(lineCountText(QStringLiteral("one\ntwo\n\nfour")), QStringLiteral("4 Lines"));
}

} // namespace
} // namespace kelvo
