#pragma once

#include <QByteArray>
#include <cstdint>

namespace kelvo {

// Four bytes of seven bits each, most significant first.
QByteArray IntToSyncSafe(std::uint32_t value);
// 0 when any of the four bytes has its top bit set.
std::uint32_t SyncSafeToInt(const QByteArray& bytes);
QByteArray IntToBigEndian(std::uint32_t value);

} // namespace kelvo
