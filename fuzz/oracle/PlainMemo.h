#pragma once

#include <QByteArray>
#include <optional>

namespace kelvo::fuzz::oracle {

// The text a memo field of a dBASE table points to, read from the memo
// file's format apart from the table layer: the field holds the block number
// in digits (blank: no memo); a dBASE IV block (the table's version byte
// 0x8B) begins FF FF 08 00 and a little-endian length that counts those
// eight bytes, in blocks of the size at bytes 20-21 of the file (512 when
// zero); a dBASE III block runs to the first 0x1A, in blocks of 512.
// nullopt when the field or the file does not read so.
std::optional<QByteArray> plainMemoText(const QByteArray& memoFile, bool dbase4,
                                        const QByteArray& fieldBytes);

// A new memo of that many bytes put where the table layer puts one: in the
// first whole block at or past the end of the memo file (block 1 at the
// least), in blocks of the size the file's head gives (dBASE IV) or of 512,
// a dBASE IV memo after its 8-byte block header, a dBASE III one followed by
// two 0x1A. Gives the file's size after it; nullopt when the memo's first
// block needs more digits than a field of width holds, or the header's
// 32-bit next free block cannot count past its last block.
std::optional<qint64> plainMemoAppend(const QByteArray& head, qint64 fileSize, bool dbase4,
                                      int width, qint64 bytes);

} // namespace kelvo::fuzz::oracle
