/*
 * Keeps the rotation flags as one flat byte vector, zero-filled at construction. Load overwrites
 * it from the file and save writes all of it back through an atomic write.
 */
#include "onair_studio/engine/RotationMemory.h"

#include "platform/core/AtomicFile.h"

#include <QFileInfo>
#include <algorithm>

namespace kelvo {

RotationMemory::RotationMemory() : m_bytes(kBytes, 0) {}

void RotationMemory::load(const QString& path)
{
    if (!QFileInfo::exists(path)) {
        save(path);
        return;
    }
    const QByteArray bytes = readWholeFile(path);
    const auto count = std::min<qsizetype>(bytes.size(), kBytes);
    std::copy_n(bytes.constData(), count, m_bytes.begin());
}

void RotationMemory::save(const QString& path) const
{
    writeFileAtomically(path, QByteArray(reinterpret_cast<const char*>(m_bytes.data()), kBytes));
}

std::uint8_t RotationMemory::flag(int list, int record) const
{
    // Flags are laid out list by list: list 2, record 3 is byte 1*5000+2 = 5002; at() throws only
    // when that index passes the 500000 bytes.
    return m_bytes.at(std::size_t(list - 1) * kRecords + std::size_t(record - 1));
}

void RotationMemory::setFlag(int list, int record, std::uint8_t value)
{
    m_bytes.at(std::size_t(list - 1) * kRecords + std::size_t(record - 1)) = value;
}

} // namespace kelvo
