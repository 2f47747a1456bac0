/*
 * Checks VisibleRows against a reference built directly. listing() makes a row order, a bitmask of
 * passing records and the expected visible record numbers in that order. The order is either
 * shuffled with a fixed seed or left as plain record-number order. The test then compares size,
 * single lookups, record-order ranks and the whole list for several densities of passing rows.
 */
#include "platform/dbase/VisibleRows.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <random>

namespace kelvo::dbase {
namespace {

// One test input. A null order means record-number order. passed holds one bit per record: record
// r is bit (r-1)%64 of word (r-1)/64. expected lists the passing records in the order's sequence.
struct Listing
{
    KeyOrder::Rows order; // null: record-number order
    std::shared_ptr<const std::vector<std::uint64_t>> passed;
    std::vector<std::uint32_t> expected;
};

// Rows 1..rows in a shuffled order, passing where keep says.
Listing listing(std::uint32_t rows, bool ordered, const std::function<bool(std::uint32_t)>& keep)
{
    Listing l;
    std::vector<std::uint32_t> order(rows);
    for (std::uint32_t i = 0; i < rows; ++i)
        order[i] = i + 1;
    if (ordered)
        std::shuffle(order.begin(), order.end(), std::mt19937(7));
    // (rows + 63) / 64 rounds up to whole words. For 4097 rows that is 65 words, and the last word
    // holds only record 4097, in its lowest bit.
    auto bits = std::make_shared<std::vector<std::uint64_t>>((rows + 63) / 64, 0);
    for (std::uint32_t recno = 1; recno <= rows; ++recno)
        if (keep(recno))
            (*bits)[(recno - 1) / 64] |= std::uint64_t(1) << ((recno - 1) % 64);
    for (const std::uint32_t recno : order)
        if (keep(recno))
            l.expected.push_back(recno);
    if (ordered)
        l.order = std::make_shared<const std::vector<std::uint32_t>>(std::move(order));
    l.passed = std::move(bits);
    return l;
}

// Read in any order and as far as asked, the list is the one a full listing gives.
TEST(VisibleRowsTest, RowsReadInAnyOrderAreTheWholeListsRows)
{
    struct Case
    {
        const char* name;
        std::uint32_t rows;
        bool ordered;
        std::function<bool(std::uint32_t)> keep;
    };
    const std::vector<Case> cases = {
        {"every row, in an order", 5000, true, [](std::uint32_t) { return true; }},
        {"few rows, in an order", 100000, true, [](std::uint32_t r) { return r % 997 == 3; }},
        {"most rows, record order", 7000, false, [](std::uint32_t r) { return r % 5 != 0; }},
        {"none", 3000, true, [](std::uint32_t) { return false; }},
        {"the last row only", 4097, false, [](std::uint32_t r) { return r == 4097; }},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        const Listing l = listing(tc.rows, tc.ordered, tc.keep);
        // The count of passing rows is handed over ready-made; the test checks it against the
        // bitmask through size().
        const VisibleRows rows(l.order, l.passed, std::uint32_t(l.expected.size()));
        ASSERT_EQ(rows.size(), l.expected.size());
        if (!l.expected.empty()) {
            EXPECT_EQ(rows.at(0), l.expected.front());
            EXPECT_EQ(rows.find(l.expected.back()), l.expected.size() - 1);
            EXPECT_EQ(rows.at(l.expected.size() / 2), l.expected[l.expected.size() / 2]);
        }
        // One past the last record is never in the list, so find must give npos even when no row
        // passes.
        EXPECT_EQ(rows.find(tc.rows + 1), VisibleRows::npos);
        for (const std::uint32_t recno : {1u, tc.rows / 2, tc.rows}) {
            // Ranks are compared only in record-number order, where expected is ascending.
            // lower_bound then gives the number of passing records below recno. For "most rows"
            // with recno 3500, 3499 - 699 = 2800.
            if (tc.ordered)
                continue;
            EXPECT_EQ(rows.rankInRecordOrder(recno),
                      std::size_t(std::lower_bound(l.expected.begin(), l.expected.end(), recno) -
                                  l.expected.begin()));
        }
        EXPECT_EQ(*rows.all(), l.expected);
    }
}

} // namespace
} // namespace kelvo::dbase
