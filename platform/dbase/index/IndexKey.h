#pragma once

#include <cstdint>
#include <cstring>

namespace kelvo::dbase {

// The suite's one order for character index keys: the bytes of the
// blank-padded key as stored, ties broken by record number. Rotation memory
// positions depend on every program ordering rows exactly this way.
inline bool indexKeyLess(const char* keyA, std::uint32_t recnoA, const char* keyB,
                         std::uint32_t recnoB, std::size_t length)
{
    const int c = std::memcmp(keyA, keyB, length);
    return c != 0 ? c < 0 : recnoA < recnoB;
}

} // namespace kelvo::dbase
