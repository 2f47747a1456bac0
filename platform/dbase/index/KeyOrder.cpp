/*
 * Keeps a table's live rows as a list of record numbers, sorted by one fixed-width field's bytes
 * and then by record number. The list is either sorted whole or taken as given by assign, and from
 * then on it is only patched. Remove and insert binary-search it, reading each compared row from
 * the store; reread takes out and puts back rows changed elsewhere; rows() merges the rows
 * appended past m_covered. Any step that finds the file shorter than expected clears the list, and
 * the next rows() call sorts everything again. The list is shared with readers and is copied
 * before any change while one of them still holds it.
 */
#include "platform/dbase/index/KeyOrder.h"

#include "platform/dbase/DbfHeader.h"
#include "platform/dbase/index/IndexKey.h"
#include "platform/dbase/mdx/MdxKeySort.h"
#include "platform/dbase/mdx/MdxTag.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace kelvo::dbase {

void KeyOrder::assign(std::vector<std::uint32_t> rows, std::uint32_t covered)
{
    // The caller's vector is moved into a new shared list, so a Rows handle taken earlier keeps
    // the old one.
    m_rows = std::make_shared<std::vector<std::uint32_t>>(std::move(rows));
    m_covered = covered;
}

// The merge runs before the check for an empty list because a failed merge clears the list, and
// the full sort then rebuilds it.
KeyOrder::Rows KeyOrder::rows(const RowStore& store)
{
    // A merge that finds the file cut short drops the order: it is sorted again.
    if (m_rows && m_covered < store.rowCount())
        mergeAppended(store);
    if (!m_rows)
        sortAll(store);
    return m_rows;
}

// Every change goes through here. A Rows handle held elsewhere raises the use count, so the
// changes are made to a private copy.
std::vector<std::uint32_t>& KeyOrder::own()
{
    // A grid may still show the old list; it keeps it.
    if (m_rows.use_count() > 1)
        m_rows = std::make_shared<std::vector<std::uint32_t>>(*m_rows);
    return *m_rows;
}

KeyOrder::SortedRows KeyOrder::sortRows(const RowStore& store, std::uint32_t from,
                                        std::uint32_t to) const
{
    // The key is treated as a plain Character key of m_length bytes, so the sort compares raw
    // field bytes whatever the field's type.
    const MdxTagDefinition definition{QString(), QString(), MdxKeyType::Character,
                                      m_length,  false,     false};
    SortedRows sorted{MdxKeyList(definition), {}};
    // When to is below from, for example sortRows(1, 0) on an empty table, nothing is reserved and
    // the loop visits no row.
    sorted.keys.reserve(to >= from ? to - from + 1 : 0);
    store.forEachCopied(from, to, [&](std::uint32_t recno, const char* row) {
        // A row whose first byte is kDeletedFlag is not live and never enters the order.
        if (*row != kDeletedFlag)
            sorted.keys.appendField(QByteArrayView(row + m_offset, m_length), recno);
    });
    // The production index's own sort: a table orders its rows as its index file does.
    sorted.order = sortedKeyOrder(definition, sorted.keys);
    return sorted;
}

void KeyOrder::sortAll(const RowStore& store)
{
    SortedRows sorted = sortRows(store, 1, store.rowCount());
    // Positions become record numbers in place: no second list of a million.
    for (quint32& i : sorted.order)
        i = sorted.keys.recordNumber(i);
    m_rows = std::make_shared<std::vector<std::uint32_t>>(std::move(sorted.order));
    // Every row up to the current count is now covered, so the next rows() call merges nothing
    // until more rows are appended.
    m_covered = store.rowCount();
}

void KeyOrder::mergeAppended(const RowStore& store)
{
    // Only the appended rows are read. For example, with 100 covered and 103 stored, rows 101..103
    // are sorted among themselves.
    const SortedRows sorted = sortRows(store, m_covered + 1, store.rowCount());
    // m_covered moves forward before the insert. If the insert fails it clears the list, and
    // rows() then sorts everything, so the stale count does no harm.
    m_covered = store.rowCount();
    std::vector<std::uint32_t> recnos;
    recnos.reserve(sorted.order.size());
    for (const quint32 i : sorted.order)
        recnos.push_back(sorted.keys.recordNumber(i));
    // The keys come from the copies just sorted, not from the store. The record numbers are
    // already in key order, as insertSorted requires.
    insertSorted(store, recnos.data(), recnos.size(), [&](std::size_t i, const RowStore::Rows&) {
        return sorted.keys.keyData(qsizetype(sorted.order[i]));
    });
}

template <class KeyOf>
bool KeyOrder::lowerBounds(const RowStore& store, const std::uint32_t* recnos, std::size_t count,
                           KeyOf keyOf, std::size_t* positions) const
{
    const std::uint32_t* first = m_rows->data();
    const std::size_t n = m_rows->size();
    const auto length = std::size_t(m_length);
    const int offset = m_offset;
    // Passed as an estimate of the random reads needed: roughly one per halving of the list, plus
    // one, for each key. A million rows gives 21 reads per key.
    const std::uint64_t reads = count * (std::bit_width(n) + 1);
    return store.random(reads, [&](const RowStore::Rows& at) {
        for (std::size_t i = 0; i < count; ++i) {
            const char* key = keyOf(i, at);
            const std::uint32_t recno = recnos[i];
            const std::uint32_t* p =
                std::lower_bound(first, first + n, recno, [&](std::uint32_t row, std::uint32_t) {
                    // Ties fall to the record number, so each (key, recno) pair has exactly one
                    // place. The positions found refer to the list as it stood before any
                    // insertion.
                    return indexKeyLess(at(row) + offset, row, key, recno, length);
                });
            positions[i] = std::size_t(p - first);
        }
    });
}

template <class KeyOf>
void KeyOrder::insertSorted(const RowStore& store, const std::uint32_t* recnos, std::size_t count,
                            KeyOf keyOf)
{
    if (count == 0)
        return;
    std::vector<std::size_t> positions(count);
    if (!lowerBounds(store, recnos, count, keyOf, positions.data())) {
        // The file was cut short: build again from what it holds.
        clear();
        return;
    }
    std::vector<std::uint32_t>& rows = own();
    std::size_t kept = rows.size();
    rows.resize(kept + count);
    // Merging from the back moves every row once.
    std::size_t out = rows.size();
    // The positions never decrease because the new rows are sorted. Example: [a,b,c] with
    // positions [1,3] gives [a,r1,b,c,r2].
    for (std::size_t j = count; j > 0; --j) {
        while (kept > positions[j - 1])
            rows[--out] = rows[--kept];
        rows[--out] = recnos[j - 1];
    }
}

void KeyOrder::remove(const RowStore& store, std::uint32_t recno, const QByteArray& oldRow)
{
    // A row past m_covered is not in the list yet and will come in with the next merge. A row that
    // was deleted before the write was never in the list.
    if (!m_rows || recno > m_covered || oldRow.at(0) == kDeletedFlag)
        return;
    std::size_t p = 0;
    const char* oldKey = oldRow.constData() + m_offset;
    if (!lowerBounds(
            store, &recno, 1, [&](std::size_t, const RowStore::Rows&) { return oldKey; }, &p)) {
        clear();
        return;
    }
    std::vector<std::uint32_t>& rows = own();
    // If the old bytes do not lead to the row, for example because the list was taken from an
    // index file that differs, a linear search finds it. If it is absent, nothing is erased.
    if (p >= rows.size() || rows[p] != recno)
        p = std::size_t(std::find(rows.begin(), rows.end(), recno) - rows.begin());
    if (p < rows.size())
        rows.erase(rows.begin() + std::ptrdiff_t(p));
}

void KeyOrder::insert(const RowStore& store, std::uint32_t recno, const QByteArray& newRow)
{
    // A row written as deleted stays out of the order.
    if (!m_rows || recno > m_covered || newRow.at(0) == kDeletedFlag)
        return;
    const char* newKey = newRow.constData() + m_offset;
    insertSorted(store, &recno, 1, [&](std::size_t, const RowStore::Rows&) { return newKey; });
}

void KeyOrder::reread(const RowStore& store, const std::vector<std::uint32_t>& recnos)
{
    if (!m_rows)
        return;
    // Sorted, so that a pass over millions of rows looks each one up quickly.
    std::vector<std::uint32_t> covered;
    // Rows past m_covered are left out because the next merge reads them anyway.
    for (const std::uint32_t recno : recnos)
        if (recno <= m_covered)
            covered.push_back(recno);
    std::sort(covered.begin(), covered.end());
    covered.erase(std::unique(covered.begin(), covered.end()), covered.end());
    std::vector<std::uint32_t>& rows = own();
    // Their old keys are unknown, so they cannot be found by key. Every entry is instead tested
    // against the sorted set.
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [&](std::uint32_t row) {
                                  return std::binary_search(covered.begin(), covered.end(), row);
                              }),
               rows.end());
    // Each row is put back under its current bytes. If one insert clears the list, the later
    // inserts return at once.
    for (const std::uint32_t recno : covered)
        insert(store, recno, store.row(recno));
}

} // namespace kelvo::dbase
