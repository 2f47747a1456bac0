#pragma once

#include <QString>
#include <cstdint>
#include <vector>

namespace kelvo {

// Which library records each rotation step has played since its last reset:
// 100 lists of 5000 flags, kept whole in "rotation.dat" (500000 bytes, no
// header), shared with the playlist editor's autofill.
class RotationMemory
{
public:
    static constexpr int kLists = 100;
    static constexpr int kRecords = 5000;
    static constexpr int kBytes = kLists * kRecords;

    RotationMemory();

    // Reads up to kBytes (a shorter file fills only its own length); a
    // missing file is created at once from the all-zero memory.
    void load(const QString& path);
    void save(const QString& path) const;

    // list and record count from 1.
    std::uint8_t flag(int list, int record) const;
    void setFlag(int list, int record, std::uint8_t value);

private:
    std::vector<std::uint8_t> m_bytes;
};

} // namespace kelvo
