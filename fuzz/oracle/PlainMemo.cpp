/*
 * Reads and places memos by the memo file's own format, independently of the table layer. Both
 * entry points take the block size from blockSize and then work in whole blocks. plainMemoText
 * turns the field's block number into a byte offset and reads either a length-prefixed dBASE IV
 * block or dBASE III text up to 0x1A. plainMemoAppend works out where a new memo starts and how
 * large the file becomes.
 */
#include "fuzz/oracle/PlainMemo.h"

#include <algorithm>

namespace kelvo::fuzz::oracle {
namespace {

// Folds bytes from the highest address down, so FE 01 with size 2 gives 0x01FE. The caller keeps
// at+size within bytes.
quint32 le(const QByteArray& bytes, qsizetype at, int size)
{
    quint32 value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// No dBASE writes a block smaller than 64 bytes; a smaller stored size is
// damage, and such a file is read in dBASE III's fixed 512-byte blocks.
quint64 blockSize(const QByteArray& head, bool dbase4)
{
    // Only dBASE IV reads the stored size, and only when the head reaches bytes 20-21.
    const quint64 stored = dbase4 && head.size() >= 22 ? le(head, 20, 2) : 0;
    return stored >= 64 ? stored : 512;
}

} // namespace

std::optional<qint64> plainMemoAppend(const QByteArray& head, qint64 fileSize, bool dbase4,
                                      int width, qint64 bytes)
{
    const quint64 size = blockSize(head, dbase4);
    quint64 lastNameable = 0xFFFFFFFFu;
    // Widths below 10 limit the first block number to the digits the field holds; for example,
    // width 3 allows up to 999. Ten or more digits already exceed 32 bits.
    if (width < 10) {
        lastNameable = 0;
        for (int digit = 0; digit < width; ++digit)
            lastNameable = lastNameable * 10 + 9;
    }
    // Rounds the file size up to whole blocks, with block 1 as the lowest start. Example: with
    // 512-byte blocks, a 1000-byte file gives a first block of 2.
    const quint64 first = std::max<quint64>((quint64(fileSize) + size - 1) / size, 1);
    // Counts the memo plus its 8-byte header or its two 0x1A bytes, rounded up. Example: 600 bytes
    // of dBASE III text take 2 blocks, and the file ends at (2+2)*512 = 2048.
    const quint64 blocks = (quint64(bytes) + (dbase4 ? 8 : 2) + size - 1) / size;
    if (first > lastNameable || first + blocks > 0xFFFFFFFFu)
        return std::nullopt;
    return qint64((first + blocks) * size);
}

std::optional<QByteArray> plainMemoText(const QByteArray& memoFile, bool dbase4,
                                        const QByteArray& fieldBytes)
{
    const QByteArray digits = fieldBytes.trimmed();
    if (digits.isEmpty())
        return QByteArray();
    bool ok = false;
    const quint64 block = digits.toULongLong(&ok);
    // Non-numeric digits and block 0 are refused. A file shorter than 22 bytes is refused before
    // its block size is read.
    if (!ok || block == 0 || memoFile.size() < 22)
        return std::nullopt;
    const quint64 size = blockSize(memoFile, dbase4);
    const quint64 start = block * size;
    if (start >= quint64(memoFile.size()))
        return std::nullopt;
    // The memo may run past one block, up to the file's end.
    const QByteArray rest = memoFile.mid(qsizetype(start));
    if (dbase4) {
        if (rest.size() < 8 || !rest.startsWith(QByteArray("\xFF\xFF\x08\x00", 4)))
            return std::nullopt;
        const quint32 length = le(rest, 4, 4);
        // The length includes the eight header bytes, so it must be at least 8 and fit within what
        // follows; a length of 8 gives an empty memo.
        if (length < 8 || length > quint64(rest.size()))
            return std::nullopt;
        return rest.mid(8, qsizetype(length) - 8);
    }
    // A dBASE III memo with no terminating 0x1A is refused.
    const qsizetype end = rest.indexOf('\x1A');
    return end < 0 ? std::nullopt : std::optional(rest.left(end));
}

} // namespace kelvo::fuzz::oracle
