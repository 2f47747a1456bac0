#pragma once

#include "platform/dbase/mdx/LargeArrayAllocator.h"

#include <QString>
#include <array>
#include <cstdint>
#include <sys/types.h>
#include <vector>

namespace kelvo {
namespace dbase {
class Table;
}

// The MPNAMEs of the library's live rows, folded for case, so that the
// import's duplicate check costs a probe per file rather than a pass over a
// library of a million rows. It answers as the case-insensitive filter
// MPNAME='name' would: the rows a probe finds are tested with that filter.
//
// Built in one pass at the first look, and trusted only while the table is
// as it was at the last look: any other change (a row edited or deleted by
// any cursor, rows another program wrote and this process has read since)
// has it built again at the next look. An append it is told of adds one name.
class LibraryNames
{
public:
    // Whether a live row of table holds name in MPNAME, ignoring case.
    bool contains(dbase::Table& table, const QString& name);
    // The caller has just appended one row to table; changeCountBefore and
    // rowsBefore are the table's counts from right before that post.
    void appended(const dbase::Table& table, std::uint64_t changeCountBefore,
                  std::uint32_t rowsBefore);
    // Lets go of the names and their memory.
    void clear();

private:
    // A name's hash and its row; row 0 marks a free slot.
    struct Slot
    {
        std::uint32_t hash = 0;
        std::uint32_t recno = 0;
    };

    bool isCurrent(const dbase::Table& table) const;
    void remember(const dbase::Table& table);
    void build(const dbase::Table& table);
    // Folded, without the blanks and zero bytes that pad a stored value.
    std::uint32_t hashOf(const char* bytes, int length) const;
    void add(std::uint32_t hash, std::uint32_t recno);
    void resize(std::size_t capacity);

    bool m_built = false;
    const dbase::Table* m_table = nullptr;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    std::uint64_t m_changeCount = 0;
    std::uint32_t m_rows = 0;
    int m_offset = 0;
    int m_length = 0;
    const std::array<unsigned char, 256>* m_fold = nullptr;
    // Open addressing, a power of two in size and at most half full; tens of
    // MiB for a million rows, so taken as the index build takes its arrays.
    std::vector<Slot, LargeArrayAllocator<Slot>> m_slots;
    std::size_t m_used = 0;
};

} // namespace kelvo
