#pragma once

#include "platform/dbase/files/MappedFile.h"
#include "platform/dbase/files/PosixFile.h"

#include <QByteArray>
#include <algorithm>
#include <cstdint>

namespace kelvo::dbase {

// The rows of a table file, read in place through a view of the file rather
// than copied: a million-row library costs the process no memory of its own.
// Record numbers run from 1. Rows another program cut away behind our back
// read as deleted blank rows until the table is read again.
class RowStore
{
public:
    // The rows of file, of one record length after a header of headerLength
    // bytes; file outlives the store (and may be moved onto another file).
    void attach(const PosixFile& file, int headerLength, int recordLength);
    // Rows 1..count become readable; the caller has made sure, under the
    // append lock, that the file holds them whole. Throws kelvo::Error when
    // the system refuses a view of the file.
    void setRowCount(std::uint32_t count);
    std::uint32_t rowCount() const { return m_rowCount; }
    int recordLength() const { return m_recordLength; }

    // How many rows were read since the table was opened: each row visited
    // by a pass or copied out counts once per read.
    std::uint64_t rowsRead() const { return m_rowsRead; }

    // A copy of the row; a deleted blank row when the file lost it.
    QByteArray row(std::uint32_t recno) const;
    // A copy of length bytes at offset inside the row; blanks when lost.
    QByteArray bytes(std::uint32_t recno, int offset, int length) const;
    bool isDeleted(std::uint32_t recno) const;

    // Where row recno starts inside the view handed to a visit.
    struct Rows
    {
        const char* first;
        std::size_t recordLength;
        const char* operator()(std::uint32_t recno) const
        {
            return first + std::size_t(recno - 1) * recordLength;
        }
    };

    // Calls visit(recno, row bytes) for rows from..to (inclusive, readable
    // rows only) in file order. False when the file turned out to be cut
    // short; the rows from there on are then lost until the next read.
    // visit must only read and fill memory its caller owns (see MappedFile).
    template <class Visit> bool forEach(std::uint32_t from, std::uint32_t to, Visit&& visit) const
    {
        to = std::min(to, m_readableRows);
        if (from < 1 || from > to)
            return true;
        m_rowsRead += to - from + 1;
        const std::size_t length = std::size_t(m_recordLength);
        const std::size_t header = std::size_t(m_headerLength);
        return checked(m_view.read([&](const char* view) {
            const char* row = view + header + std::size_t(from - 1) * length;
            for (std::uint32_t recno = from; recno <= to; ++recno, row += length) {
                // Rows lie too far apart for the processor to fetch them ahead by itself.
                __builtin_prefetch(row + kPrefetchRows * length);
                __builtin_prefetch(row + kPrefetchRows * length + 64);
                visit(recno, row);
            }
        }));
    }

    // Calls use(recno, row bytes) for rows from..to in file order on copies
    // read from the file a slice at a time (not through the view: a pass that
    // happens once is cheaper so), so use may do anything; rows the file lost
    // are left out. Throws kelvo::Error when the system cannot read the file.
    template <class Use> void forEachCopied(std::uint32_t from, std::uint32_t to, Use&& use) const
    {
        if (from > to)
            return;
        const std::size_t length = std::size_t(m_recordLength);
        // A small table needs a buffer of its own size, not a whole slice.
        const auto slice = std::uint32_t(std::min<std::size_t>(
            std::max<std::size_t>(1, kSliceBytes / length), std::size_t(to - from) + 1));
        QByteArray buffer(qsizetype(slice * length), Qt::Uninitialized);
        for (std::uint32_t first = from; first <= to && first >= from; first += slice) {
            const std::uint32_t wanted = std::min(to - first + 1, slice);
            const std::uint32_t got = readRows(first, wanted, buffer.data());
            for (std::uint32_t i = 0; i < got; ++i)
                use(first + i, buffer.constData() + i * length);
            if (got < wanted)
                return;
        }
    }

    // Runs read(rows) for reads in no particular order, such as a binary
    // search; rows beyond readableRows() must not be touched. reads counts
    // the rows it will read.
    template <class Read> bool random(std::uint64_t reads, Read&& read) const
    {
        m_rowsRead += reads;
        const Rows rows{m_view.data() ? m_view.data() + m_headerLength : nullptr,
                        std::size_t(m_recordLength)};
        return checked(m_view.read([&](const char*) { read(rows); }));
    }

    // Rows that can be read now: rowCount() unless the file was found cut short.
    std::uint32_t readableRows() const { return m_readableRows; }

private:
    static constexpr std::size_t kSliceBytes = std::size_t(1) << 20;
    static constexpr std::size_t kPrefetchRows = 16;
    // Tables up to this size read single rows from the view.
    static constexpr std::size_t kViewedBytes = std::size_t(8) << 20;

    bool checked(bool whole) const;
    // Reads rows first.. into dest; returns how many the file held whole.
    // Throws kelvo::Error when the system cannot read the file.
    std::uint32_t readRows(std::uint32_t first, std::uint32_t count, char* dest) const;

    MappedFile m_view;
    const PosixFile* m_file = nullptr;
    int m_headerLength = 0;
    int m_recordLength = 1;
    std::uint32_t m_rowCount = 0;
    mutable std::uint32_t m_readableRows = 0;
    mutable std::uint64_t m_rowsRead = 0;
};

} // namespace kelvo::dbase
