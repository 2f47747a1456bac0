/*
 * Answers whether a live library row holds a given MPNAME, ignoring case, by keeping one slot per
 * row in an open-addressed hash table of folded name hashes. build fills the table in one pass
 * over the live rows, and remember records the table's device, inode, change count and row count.
 * isCurrent compares those values so that contains rebuilds after any other change. appended
 * inserts one row when the counts show that the append was the only change. A probe only finds
 * candidates; each one is confirmed with the same case-insensitive equality filter the database
 * compiles, so two names that share a hash never give a false hit.
 */
#include "audio_manager/engine/LibraryNames.h"

#include "platform/dbase/Filter.h"
#include "platform/dbase/RowPredicate.h"
#include "platform/dbase/Table.h"

#include <array>
#include <bit>
#include <utility>

namespace kelvo {
namespace {

const QString kMpname = QStringLiteral("MPNAME");

bool isPadding(char byte)
{
    return byte == ' ' || byte == '\0';
}

} // namespace

bool LibraryNames::contains(dbase::Table& table, const QString& name)
{
    const int field = table.requireField(kMpname);
    if (!isCurrent(table))
        build(table);
    // The constant as the filter compiles it: encoded, trailing blanks dropped.
    QByteArray key = table.codePage().encode(name);
    while (key.endsWith(' '))
        key.chop(1);
    // A stored value is never longer than the field, so a longer key cannot equal one, and no
    // probe is needed.
    if (key.size() > table.fields()[std::size_t(field)].length)
        return false;
    const std::uint32_t hash = hashOf(key.constData(), int(key.size()));
    const dbase::RowPredicate filter(dbase::Filter::equals(kMpname, name), table, true);
    const std::size_t mask = m_slots.size() - 1;
    // Probing stops at the first free slot, and every entry with this hash lies before it, because
    // add never leaves a gap and no entry is ever removed short of clear.
    for (std::size_t at = hash & mask; m_slots[at].recno != 0; at = (at + 1) & mask) {
        if (m_slots[at].hash != hash)
            continue;
        const QByteArray row = table.record(m_slots[at].recno);
        // The first byte of a record carries the deleted mark; a row marked there is not live,
        // even if its name matches.
        if (row.at(0) != dbase::kDeletedFlag && filter.matches(row.constData()))
            return true;
    }
    return false;
}

void LibraryNames::appended(const dbase::Table& table, std::uint64_t changeCountBefore,
                            std::uint32_t rowsBefore)
{
    // Only when nothing else changed: the post was the table's one change,
    // and the row is the one after those the names were built from.
    if (!m_built || m_table != &table || m_changeCount != changeCountBefore ||
        m_rows != rowsBefore || table.changeCount() != changeCountBefore + 1 ||
        table.recordCount() != rowsBefore + 1)
        return;
    // Only record rowsBefore + 1 is visited; it is added only if it is live.
    table.forEachLiveRow(rowsBefore + 1, rowsBefore + 1, [&](std::uint32_t recno, const char* row) {
        add(hashOf(row + m_offset, m_length), recno);
    });
    // The new counts are recorded so that the next contains treats the table as current and does
    // not rebuild.
    remember(table);
}

void LibraryNames::clear()
{
    m_built = false;
    m_table = nullptr;
    // Assigning an empty vector releases the slot memory; the null table also makes isCurrent
    // false, so the next look rebuilds.
    m_slots = {};
    m_used = 0;
}

bool LibraryNames::isCurrent(const dbase::Table& table) const
{
    // Device and inode catch a file that has been replaced under the same Table object while its
    // counts happen to match.
    return m_built && m_table == &table && m_device == table.device() && m_inode == table.inode() &&
           m_changeCount == table.changeCount() && m_rows == table.recordCount();
}

void LibraryNames::remember(const dbase::Table& table)
{
    m_built = true;
    m_table = &table;
    m_device = table.device();
    m_inode = table.inode();
    m_changeCount = table.changeCount();
    m_rows = table.recordCount();
}

void LibraryNames::build(const dbase::Table& table)
{
    const int field = table.requireField(kMpname);
    m_offset = table.fieldOffset(field);
    m_length = table.fields()[std::size_t(field)].length;
    m_fold = &table.codePage().foldTable();
    m_used = 0;
    // The table gets at least twice the row count, rounded up to a power of two. For example, 1000
    // rows give bit_ceil(2016) = 2048 slots, so add never resizes during the build and the
    // prefetched addresses stay valid. An empty table still gets 16 slots.
    m_slots.assign(std::bit_ceil(2 * std::size_t(table.recordCount()) + 16), Slot{});
    // Nearly every insert misses the cache: the slot of a row is fetched
    // while the rows before it go in.
    constexpr std::size_t kAhead = 16;
    std::array<Slot, kAhead> pending{};
    std::size_t seen = 0;
    const std::size_t mask = m_slots.size() - 1;
    table.forEachLiveRow(1, table.recordCount(), [&](std::uint32_t recno, const char* row) {
        // The ring holds the last 16 rows seen. At seen = 20 the entry stored at seen = 4 is
        // inserted, and its place is then reused.
        Slot& next = pending[seen % kAhead];
        if (seen >= kAhead)
            add(next.hash, next.recno);
        next = {hashOf(row + m_offset, m_length), recno};
        __builtin_prefetch(&m_slots[next.hash & mask], 1);
        ++seen;
    });
    // Drains what the ring still holds, oldest first. With seen = 5 that is entries 0 to 4; with
    // seen = 40 it is seen values 24 to 39.
    for (std::size_t i = seen > kAhead ? seen - kAhead : 0; i < seen; ++i)
        add(pending[i % kAhead].hash, pending[i % kAhead].recno);
    remember(table);
}

std::uint32_t LibraryNames::hashOf(const char* bytes, int length) const
{
    // Folding never makes a padding byte of another or the reverse, so the
    // padding can be dropped before folding.
    while (length > 0 && isPadding(bytes[length - 1]))
        --length;
    const auto& fold = *m_fold;
    // These are the FNV-1a 64-bit offset basis and prime, applied to folded bytes; the two halves
    // are then XORed into 32 bits.
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (int i = 0; i < length; ++i)
        hash = (hash ^ fold[static_cast<unsigned char>(bytes[i])]) * 0x100000001b3u;
    return std::uint32_t(hash ^ (hash >> 32));
}

void LibraryNames::add(std::uint32_t hash, std::uint32_t recno)
{
    // Keeps the table at most half full. With 16 slots, the ninth add (2 × 9 = 18 > 16) first
    // doubles the table to 32.
    if (2 * (m_used + 1) > m_slots.size())
        resize(2 * m_slots.size());
    const std::size_t mask = m_slots.size() - 1;
    std::size_t at = hash & mask;
    while (m_slots[at].recno != 0)
        at = (at + 1) & mask;
    m_slots[at] = {hash, recno};
    ++m_used;
}

void LibraryNames::resize(std::size_t capacity)
{
    // The capacity stays a power of two, as every mask relies on it. m_used is zeroed because add
    // counts each entry again as it is reinserted.
    auto old = std::exchange(m_slots, decltype(m_slots)(capacity));
    m_used = 0;
    for (const Slot& slot : old)
        if (slot.recno != 0)
            add(slot.hash, slot.recno);
}

} // namespace kelvo
