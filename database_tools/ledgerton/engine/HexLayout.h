#pragma once

#include <QByteArray>
#include <QString>

namespace kelvo {

// The arithmetic of the hex view, in character cells: how many bytes a line
// holds for a given width, how many lines the data needs, and the text of
// each column of a line.
struct HexLayout
{
    static constexpr int kAddressCells = 10; // "00000010: "
    static constexpr int kMaxBytesPerLine = 16;

    // widthCells: the client width in character widths.
    static int bytesPerLine(int widthCells, bool showAddress, bool showCharacters);
    static int lineCount(qsizetype size, int bytesPerLine);
    // Lines that fit the client height, plus one for the partly shown line.
    static int visibleLines(int clientHeight, int lineHeight);

    // "0000001F: " from the address of the line's first byte.
    static QString addressText(quint64 address);
    // Two upper-case digits per byte, one blank between bytes.
    static QString hexText(const QByteArray& lineBytes);
    // One character per byte; bytes below 32 show as ".".
    static QString charText(const QByteArray& lineBytes);
    // Where the character column starts: after a full line of hex.
    static int charColumnCell(int bytesPerLine, bool showAddress);
};

// "1 Line", "0 Lines", "3 Lines": the memo editor's line count.
QString lineCountText(const QString& memoText);

} // namespace kelvo
