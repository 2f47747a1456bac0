/*
 * Functions without state that turn a byte buffer and a window size into the lines of the hex
 * view. bytesPerLine and charColumnCell place the columns, lineCount and visibleLines size the
 * scroll range, and the three text functions build the address, hex and character columns of a
 * line. lineCountText counts lines for the memo editor.
 */
#include "database_tools/ledgerton/engine/HexLayout.h"

#include "platform/core/Cp1252.h"

#include <algorithm>

namespace kelvo {

int HexLayout::bytesPerLine(int widthCells, bool showAddress, bool showCharacters)
{
    const int cells = widthCells - (showAddress ? kAddressCells : 0);
    // Each byte takes three hex cells, plus one cell when the character column is shown. 74 cells
    // with the address leave 64, and 64 / 4 gives 16. Even a width narrower than the address still
    // gives 1.
    return std::clamp(cells / (showCharacters ? 4 : 3), 1, kMaxBytesPerLine);
}

int HexLayout::lineCount(qsizetype size, int bytesPerLine)
{
    // Rounds up: 33 bytes at 16 per line need 3 lines, and the last of them holds one byte.
    return int((size + bytesPerLine - 1) / bytesPerLine);
}

int HexLayout::visibleLines(int clientHeight, int lineHeight)
{
    // A zero or negative line height is treated as 1, so the division cannot be by zero.
    return clientHeight / std::max(lineHeight, 1) + 1;
}

QString HexLayout::addressText(quint64 address)
{
    // At least eight upper-case hex digits; an address above 32 bits just makes the text wider.
    return QStringLiteral("%1: ").arg(address, 8, 16, QLatin1Char('0')).toUpper();
}

QString HexLayout::hexText(const QByteArray& lineBytes)
{
    return QString::fromLatin1(lineBytes.toHex(' ').toUpper());
}

QString HexLayout::charText(const QByteArray& lineBytes)
{
    QString text;
    for (char byte : lineBytes)
        text += static_cast<unsigned char>(byte) < 32
                    ? QChar(QLatin1Char('.'))
                    : cp1252::toUnicode(static_cast<unsigned char>(byte));
    return text;
}

int HexLayout::charColumnCell(int bytesPerLine, bool showAddress)
{
    return (showAddress ? kAddressCells : 0) + bytesPerLine * 3;
}

QString lineCountText(const QString& memoText)
{
    // An empty memo has no line; a last line ending adds none.
    qsizetype lines = 0;
    // "a\nb" counts as 2 lines, "a\n" as 1 and "\n" as 1, while an empty memo shows "0 Lines".
    if (!memoText.isEmpty()) {
        lines = memoText.count(QLatin1Char('\n')) + 1;
        if (memoText.endsWith(QLatin1Char('\n')))
            --lines;
    }
    return QStringLiteral("%1 %2").arg(lines).arg(lines == 1 ? QStringLiteral("Line")
                                                             : QStringLiteral("Lines"));
}

} // namespace kelvo
