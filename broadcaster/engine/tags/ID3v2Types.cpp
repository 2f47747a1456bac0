/*
 * Converts 32-bit numbers to and from the four-byte, most-significant-first forms that ID3v2 sizes
 * use: sync-safe, with seven bits per byte, or plain big-endian with eight.
 */
#include "broadcaster/engine/tags/ID3v2Types.h"

namespace kelvo {

QByteArray IntToSyncSafe(std::uint32_t value)
{
    QByteArray bytes(4, '\0');
    // Only the low 28 bits fit; for example, 200 becomes 00 00 01 48.
    for (int i = 3; i >= 0; --i) {
        bytes[i] = char(value & 0x7F);
        value >>= 7;
    }
    return bytes;
}

std::uint32_t SyncSafeToInt(const QByteArray& bytes)
{
    std::uint32_t value = 0;
    // Fewer than four bytes are read as they are; an empty array gives 0.
    for (int i = 0; i < 4 && i < bytes.size(); ++i) {
        const auto byte = std::uint8_t(bytes[i]);
        if (byte & 0x80)
            return 0;
        value = (value << 7) | byte;
    }
    return value;
}

QByteArray IntToBigEndian(std::uint32_t value)
{
    QByteArray bytes(4, '\0');
    for (int i = 3; i >= 0; --i) {
        bytes[i] = char(value & 0xFF);
        value >>= 8;
    }
    return bytes;
}

} // namespace kelvo
