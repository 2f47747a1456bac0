#pragma once

#include "platform/dbase/index/KeyOrder.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kelvo::dbase {

// The rows a filter passed, in a cursor's order, listed only as far as they
// are read: the count is known at once, and a grid's first screen or a move
// to the first row walks the order only until it has them. Listing a
// million passing rows up front costs more than the pass that found them.
// Immutable as seen from outside, so a grid can keep the rows it shows while
// the cursor moves on; single-threaded, as the cursor is.
class VisibleRows
{
public:
    static constexpr std::size_t npos = std::size_t(-1);

    // A list already made.
    explicit VisibleRows(KeyOrder::Rows rows);
    // The rows of order (null: record-number order) whose bit recno - 1 is
    // set in passed, count of them.
    VisibleRows(KeyOrder::Rows order, std::shared_ptr<const std::vector<std::uint64_t>> passed,
                std::uint32_t count);

    std::size_t size() const { return m_count; }
    // The row at position i (below size()).
    std::uint32_t at(std::size_t i) const
    {
        if (i >= m_rows->size())
            listUpTo(i + 1);
        return i < m_rows->size() ? (*m_rows)[i] : 0;
    }
    // Where recno stands; npos when it is not among the rows.
    std::size_t find(std::uint32_t recno) const;
    // Rows before recno in record-number order (a list in that order only).
    std::size_t rankInRecordOrder(std::uint32_t recno) const;
    bool inRecordOrder() const { return !m_order && m_passed; }
    // Every row, listed now when it was not yet.
    KeyOrder::Rows all() const;

private:
    void listUpTo(std::size_t count) const;
    bool passes(std::uint32_t recno) const
    {
        return recno <= m_passed->size() * 64 &&
               ((*m_passed)[(recno - 1) >> 6] >> ((recno - 1) & 63) & 1) != 0;
    }

    KeyOrder::Rows m_order;
    std::shared_ptr<const std::vector<std::uint64_t>> m_passed;
    mutable std::size_t m_count = 0;
    mutable std::shared_ptr<std::vector<std::uint32_t>> m_rows;
    // How far the order (or the bits) has been walked.
    mutable std::size_t m_walked = 0;
};

} // namespace kelvo::dbase
