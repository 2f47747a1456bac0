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

} // namespace kelvo::fuzz::oracle
