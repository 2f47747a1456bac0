/*
 * Keeps the record numbers of a table's live rows sorted by one character key (m_length bytes at
 * m_offset), reading keys back from the row store rather than holding them. One full sort builds
 * the list; rows appended later are sorted separately and merged in, and a single edit is removed
 * and reinserted by binary search. Readers share the list by pointer, and own() copies it before
 * any change while a reader still holds it. A failed read clears the list, so the next call to
 * rows() sorts everything again.
 */
#include "platform/dbase/KeyOrder.h"

#include "platform/dbase/DbfHeader.h"
#include "platform/dbase/IndexKey.h"
#include "platform/dbase/mdx/MdxKeyList.h"
#include "platform/dbase/mdx/MdxKeySort.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace kelvo::dbase {
namespace {

MdxTagDefinition orderDefinition(int length)
{
    return {QString(), QString(), MdxKeyType::Character, length, false, false};
}

} // namespace

void KeyOrder::assign(std::vector<std::uint32_t> rows, std::uint32_t covered)
{
    m_rows = std::make_shared<std::vector<std::uint32_t>>(std::move(rows));
    m_covered = covered;
}

KeyOrder::Rows KeyOrder::rows(const RowStore& store)
{
    // The first call sorts every row; later calls merge only the rows appended past m_covered.
    // mergeAppended can clear the list when the file proves shorter, hence the second check.
    if (!m_rows)
        sortAll(store);
    else if (m_covered < store.rowCount())
        mergeAppended(store);
    if (!m_rows)
        sortAll(store);
    return m_rows;
}

std::vector<std::uint32_t>& KeyOrder::own()
{
    // A grid may still show the old list; it keeps it.
    if (m_rows.use_count() > 1)
        m_rows = std::make_shared<std::vector<std::uint32_t>>(*m_rows);
    return *m_rows;
}

void KeyOrder::sortAll(const RowStore& store)
{
    const MdxTagDefinition definition = orderDefinition(m_length);
    const std::uint32_t count = store.rowCount();
    MdxKeyList keys(definition);
    keys.reserve(count);
    store.forEach(1, count, [&](std::uint32_t recno, const char* row) {
        if (*row != kDeletedFlag)
            keys.appendField(QByteArrayView(row + m_offset, m_length), recno);
    });
    const std::vector<quint32> order = sortedKeyOrder(definition, keys);
    auto rows = std::make_shared<std::vector<std::uint32_t>>();
    rows->reserve(order.size());
    for (const quint32 i : order)
        rows->push_back(keys.recordNumber(i));
    m_rows = std::move(rows);
    // Deleted rows count as covered even though they got no entry, so a later merge starts after
    // them.
    m_covered = count;
}

void KeyOrder::mergeAppended(const RowStore& store)
{
    const MdxTagDefinition definition = orderDefinition(m_length);
    const std::uint32_t from = m_covered + 1;
    const std::uint32_t to = store.rowCount();
    MdxKeyList keys(definition);
    keys.reserve(to - from + 1);
    store.forEach(from, to, [&](std::uint32_t recno, const char* row) {
        if (*row != kDeletedFlag)
            keys.appendField(QByteArrayView(row + m_offset, m_length), recno);
    });
    m_covered = to;
    const std::vector<quint32> order = sortedKeyOrder(definition, keys);
    // The new keys are packed in sorted order, m_length bytes each, so key i starts at i *
    // m_length as lowerBounds expects, and the positions it finds come out non-decreasing.
    QByteArray sortedKeys(qsizetype(order.size()) * m_length, Qt::Uninitialized);
    std::vector<std::uint32_t> recnos;
    recnos.reserve(order.size());
    for (const quint32 i : order) {
        std::memcpy(sortedKeys.data() + recnos.size() * std::size_t(m_length), keys.keyData(i),
                    std::size_t(m_length));
        recnos.push_back(keys.recordNumber(i));
    }
    insertSorted(store, sortedKeys.constData(), recnos.data(), recnos.size());
}

bool KeyOrder::lowerBounds(const RowStore& store, const char* keys, const std::uint32_t* recnos,
                           std::size_t count, std::size_t* positions) const
{
    const std::uint32_t* first = m_rows->data();
    const std::size_t n = m_rows->size();
    const auto length = std::size_t(m_length);
    const int offset = m_offset;
    // Estimates the rows the searches will read, about bit_width(n) + 1 per key: 3 keys into 1000
    // rows give 3 * 11 = 33. A false result from store.random is passed back to the caller.
    const std::uint64_t reads = count * (std::bit_width(n) + 1);
    return store.random(reads, [&](const RowStore::Rows& at) {
        for (std::size_t i = 0; i < count; ++i) {
            const char* key = keys + i * length;
            const std::uint32_t recno = recnos[i];
            // The comparator ignores its second argument. It compares each listed row, using its
            // key read from the store and its number, with the captured key and record number.
            const std::uint32_t* p =
                std::lower_bound(first, first + n, recno, [&](std::uint32_t row, std::uint32_t) {
                    return indexKeyLess(at(row) + offset, row, key, recno, length);
                });
            positions[i] = std::size_t(p - first);
        }
    });
}

void KeyOrder::insertSorted(const RowStore& store, const char* keys, const std::uint32_t* recnos,
                            std::size_t count)
{
    if (count == 0)
        return;
    std::vector<std::size_t> positions(count);
    if (!lowerBounds(store, keys, recnos, count, positions.data())) {
        // The file was cut short: build again from what it holds.
        clear();
        return;
    }
    std::vector<std::uint32_t>& rows = own();
    std::size_t kept = rows.size();
    rows.resize(kept + count);
    // Merging from the back moves every row once.
    std::size_t out = rows.size();
    // For example, rows [a, b, c] with x at position 1 and y at 3: y goes to slot 4, c and b move
    // to slots 3 and 2, and x fills slot 1, giving [a, x, b, c, y].
    for (std::size_t j = count; j > 0; --j) {
        while (kept > positions[j - 1])
            rows[--out] = rows[--kept];
        rows[--out] = recnos[j - 1];
    }
}

void KeyOrder::remove(const RowStore& store, std::uint32_t recno, const QByteArray& oldRow)
{
    if (!m_rows || recno > m_covered || oldRow.at(0) == kDeletedFlag)
        return;
    std::size_t p = 0;
    if (!lowerBounds(store, oldRow.constData() + m_offset, &recno, 1, &p)) {
        clear();
        return;
    }
    std::vector<std::uint32_t>& rows = own();
    // When the binary search does not land on recno, a linear scan looks for it; if it is found
    // nowhere, nothing is erased.
    if (p >= rows.size() || rows[p] != recno)
        p = std::size_t(std::find(rows.begin(), rows.end(), recno) - rows.begin());
    if (p < rows.size())
        rows.erase(rows.begin() + std::ptrdiff_t(p));
}

void KeyOrder::insert(const RowStore& store, std::uint32_t recno, const QByteArray& newRow)
{
    if (!m_rows || recno > m_covered || newRow.at(0) == kDeletedFlag)
        return;
    insertSorted(store, newRow.constData() + m_offset, &recno, 1);
}

void KeyOrder::reread(const RowStore& store, const std::vector<std::uint32_t>& recnos)
{
    if (!m_rows)
        return;
    // Duplicates and rows not yet covered are dropped. Every remaining row is taken out, then put
    // back by the key it now holds in the store.
    std::vector<std::uint32_t> covered;
    for (const std::uint32_t recno : recnos)
        if (recno <= m_covered && std::find(covered.begin(), covered.end(), recno) == covered.end())
            covered.push_back(recno);
    std::vector<std::uint32_t>& rows = own();
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [&](std::uint32_t row) {
                                  return std::find(covered.begin(), covered.end(), row) !=
                                         covered.end();
                              }),
               rows.end());
    for (const std::uint32_t recno : covered)
        insert(store, recno, store.row(recno));
}

} // namespace kelvo::dbase
