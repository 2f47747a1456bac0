/*
 * Lists a filter's passing rows lazily, starting from a list already made, a key order tested
 * against a passed bitset, or the bitset read in record-number order. listUpTo extends the shared
 * list in growing steps as at, find and all read past its end. rankInRecordOrder counts bits and
 * lists nothing when the rows are in record order.
 */
#include "platform/dbase/VisibleRows.h"

#include <algorithm>
#include <bit>

namespace kelvo::dbase {
namespace {

// The first listing covers a screen or two; each later one doubles what is listed.
constexpr std::size_t kFirstListing = 1024;

} // namespace

// A null list gives zero rows, and m_passed stays null, so listUpTo never runs for this form.
VisibleRows::VisibleRows(KeyOrder::Rows rows)
    : m_count(rows ? rows->size() : 0),
      m_rows(std::const_pointer_cast<std::vector<std::uint32_t>>(
          rows ? std::move(rows) : std::make_shared<const std::vector<std::uint32_t>>()))
{
}

VisibleRows::VisibleRows(KeyOrder::Rows order,
                         std::shared_ptr<const std::vector<std::uint64_t>> passed,
                         std::uint32_t count)
    : m_order(std::move(order)), m_passed(std::move(passed)), m_count(count),
      m_rows(std::make_shared<std::vector<std::uint32_t>>())
{
}

void VisibleRows::listUpTo(std::size_t count) const
{
    if (!m_passed)
        return;
    // Each step at least doubles the list. For example, with 1500 rows listed and 10 asked for,
    // the target is max(10, 1024, 3000) = 3000, capped at the count.
    const std::size_t target =
        std::min(m_count, std::max({count, kFirstListing, m_rows->size() * 2}));
    std::vector<std::uint32_t>& rows = *m_rows;
    rows.reserve(target);
    if (m_order) {
        const std::vector<std::uint32_t>& order = *m_order;
        while (rows.size() < target && m_walked < order.size()) {
            const std::uint32_t recno = order[m_walked++];
            if (passes(recno))
                rows.push_back(recno);
        }
    } else {
        const std::vector<std::uint64_t>& words = *m_passed;
        // m_walked counts whole words: a word is listed at once.
        while (rows.size() < target && m_walked < words.size()) {
            const std::size_t w = m_walked++;
            // Each pass clears the lowest set bit. Bit 5 of word 2 gives recno 2*64+5+1 = 134. A
            // whole word is listed, so the list may pass the target.
            for (std::uint64_t bits = words[w]; bits != 0; bits &= bits - 1)
                rows.push_back(std::uint32_t(w * 64 + std::size_t(std::countr_zero(bits)) + 1));
        }
    }
    // The count came from the same pass over the same rows, so the walk finds
    // that many; should it not, the list ends where the walk did.
    if (rows.size() < target)
        m_count = rows.size();
}

std::size_t VisibleRows::find(std::uint32_t recno) const
{
    for (std::size_t i = 0; i < size(); ++i) {
        if (i >= m_rows->size())
            listUpTo(i + 1);
        if (i < m_rows->size() && (*m_rows)[i] == recno)
            return i;
    }
    return npos;
}

std::size_t VisibleRows::rankInRecordOrder(std::uint32_t recno) const
{
    if (!inRecordOrder()) {
        const KeyOrder::Rows rows = all();
        return std::size_t(std::lower_bound(rows->begin(), rows->end(), recno) - rows->begin());
    }
    const std::vector<std::uint64_t>& words = *m_passed;
    // Only rows below recno count. For recno 70 this is bit 69: every bit of word 0, then bits 0
    // to 4 of word 1, which are recnos 65 to 69.
    const std::size_t bit = recno == 0 ? 0 : recno - 1;
    std::size_t rank = 0;
    for (std::size_t w = 0; w < std::min(bit / 64, words.size()); ++w)
        rank += std::size_t(std::popcount(words[w]));
    if (bit / 64 < words.size() && bit % 64 != 0)
        rank +=
            std::size_t(std::popcount(words[bit / 64] & ((std::uint64_t(1) << (bit % 64)) - 1)));
    return std::min(rank, size());
}

KeyOrder::Rows VisibleRows::all() const
{
    if (m_rows->size() < m_count)
        listUpTo(m_count);
    return m_rows;
}

} // namespace kelvo::dbase
