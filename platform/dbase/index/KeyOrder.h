#pragma once

#include "platform/dbase/files/RowStore.h"
#include "platform/dbase/mdx/MdxKeyList.h"

#include <QByteArray>
#include <cstdint>
#include <memory>
#include <vector>

namespace kelvo::dbase {

// The live rows of a table in the order of one character field: the bytes of
// the blank-padded key, ties by record number (IndexKey.h). Built once, from
// the production index or by sorting, and then kept: a row written in place
// moves alone, and rows appended since are merged in the next time the order
// is asked for, so only those rows are read.
class KeyOrder
{
public:
    // Shared so that a grid can keep the rows it shows while the order moves on.
    using Rows = std::shared_ptr<const std::vector<std::uint32_t>>;

    KeyOrder(int offset, int length) : m_offset(offset), m_length(length) {}

    int offset() const { return m_offset; }
    int length() const { return m_length; }
    bool isBuilt() const { return m_rows != nullptr; }
    void clear() { m_rows.reset(); }

    // Takes the order of rows 1..covered as the index file holds it.
    void assign(std::vector<std::uint32_t> rows, std::uint32_t covered);
    // The live rows in order, sorting them when not built, merging the rows
    // appended since it last looked.
    Rows rows(const RowStore& store);

    // This program writes row recno: take it out under its old bytes before
    // the write and put it back under the new ones after it.
    void remove(const RowStore& store, std::uint32_t recno, const QByteArray& oldRow);
    void insert(const RowStore& store, std::uint32_t recno, const QByteArray& newRow);
    // Another program wrote these rows in place; their old keys are gone.
    void reread(const RowStore& store, const std::vector<std::uint32_t>& recnos);

private:
    void sortAll(const RowStore& store);
    void mergeAppended(const RowStore& store);
    std::vector<std::uint32_t>& own();
    // Where each (key, recno) belongs among the rows, the key of entry i being
    // keyOf(i, rows); false when the file was cut short meanwhile.
    template <class KeyOf>
    bool lowerBounds(const RowStore& store, const std::uint32_t* recnos, std::size_t count,
                     KeyOf keyOf, std::size_t* positions) const;
    // Puts rows in, given sorted among themselves.
    template <class KeyOf>
    void insertSorted(const RowStore& store, const std::uint32_t* recnos, std::size_t count,
                      KeyOf keyOf);
    // The keys of the live rows among from..to, and their order (positions in keys).
    struct SortedRows
    {
        MdxKeyList keys;
        std::vector<quint32> order;
    };
    SortedRows sortRows(const RowStore& store, std::uint32_t from, std::uint32_t to) const;

    int m_offset;
    int m_length;
    std::shared_ptr<std::vector<std::uint32_t>> m_rows;
    // Rows 1..m_covered are in the order when live; later ones are yet to merge.
    std::uint32_t m_covered = 0;
};

} // namespace kelvo::dbase
