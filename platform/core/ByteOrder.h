#pragma once

// Numbers stored in files and on the wire in a fixed byte order, at any
// alignment and on any host. Readers give unsigned values; a signed field
// casts the result.

#include <QByteArray>
#include <QByteArrayView>
#include <QtEndian>
#include <cstdint>

namespace kelvo {

inline std::uint16_t readLe16(const void* at)
{
    return qFromLittleEndian<std::uint16_t>(at);
}
inline std::uint32_t readLe32(const void* at)
{
    return qFromLittleEndian<std::uint32_t>(at);
}
inline std::uint64_t readLe64(const void* at)
{
    return qFromLittleEndian<std::uint64_t>(at);
}

inline std::uint16_t readLe16(QByteArrayView bytes, qsizetype at)
{
    return readLe16(bytes.data() + at);
}
inline std::uint32_t readLe32(QByteArrayView bytes, qsizetype at)
{
    return readLe32(bytes.data() + at);
}
inline std::uint64_t readLe64(QByteArrayView bytes, qsizetype at)
{
    return readLe64(bytes.data() + at);
}

inline void writeLe16(void* at, std::uint16_t value)
{
    qToLittleEndian<std::uint16_t>(value, at);
}
inline void writeLe32(void* at, std::uint32_t value)
{
    qToLittleEndian<std::uint32_t>(value, at);
}
inline void writeLe64(void* at, std::uint64_t value)
{
    qToLittleEndian<std::uint64_t>(value, at);
}

// Overwrites bytes already in the array (detaching it like operator[]).
inline void writeLe16(QByteArray& bytes, qsizetype at, std::uint16_t value)
{
    writeLe16(bytes.data() + at, value);
}
inline void writeLe32(QByteArray& bytes, qsizetype at, std::uint32_t value)
{
    writeLe32(bytes.data() + at, value);
}
inline void writeLe64(QByteArray& bytes, qsizetype at, std::uint64_t value)
{
    writeLe64(bytes.data() + at, value);
}

inline void appendLe16(QByteArray& bytes, std::uint16_t value)
{
    char raw[2];
    writeLe16(raw, value);
    bytes.append(raw, 2);
}
inline void appendLe32(QByteArray& bytes, std::uint32_t value)
{
    char raw[4];
    writeLe32(raw, value);
    bytes.append(raw, 4);
}
inline void appendLe64(QByteArray& bytes, std::uint64_t value)
{
    char raw[8];
    writeLe64(raw, value);
    bytes.append(raw, 8);
}

// Big-endian, as MPEG frame headers and Xing frame counts store them.
inline std::uint32_t readBe32(const void* at)
{
    return qFromBigEndian<std::uint32_t>(at);
}
inline std::uint32_t readBe32(QByteArrayView bytes, qsizetype at)
{
    return readBe32(bytes.data() + at);
}

inline std::uint16_t readLe16(const QByteArray& bytes, qsizetype at)
{
    return readLe16(bytes.constData() + at);
}
inline std::uint32_t readLe32(const QByteArray& bytes, qsizetype at)
{
    return readLe32(bytes.constData() + at);
}
inline std::uint64_t readLe64(const QByteArray& bytes, qsizetype at)
{
    return readLe64(bytes.constData() + at);
}
inline std::uint32_t readBe32(const QByteArray& bytes, qsizetype at)
{
    return readBe32(bytes.constData() + at);
}

// A view made from a bare pointer would measure it as a C string: pass
// the pointer plus the offset instead.
std::uint16_t readLe16(const char*, qsizetype) = delete;
std::uint32_t readLe32(const char*, qsizetype) = delete;
std::uint64_t readLe64(const char*, qsizetype) = delete;
std::uint32_t readBe32(const char*, qsizetype) = delete;

} // namespace kelvo
