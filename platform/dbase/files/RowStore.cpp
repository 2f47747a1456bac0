#include "platform/dbase/files/RowStore.h"

#include "platform/core/Error.h"
#include "platform/dbase/DbfHeader.h"

#include <QFileInfo>
#include <cerrno>
#include <cstring>

namespace kelvo::dbase {

void RowStore::attach(const PosixFile& file, int headerLength, int recordLength)
{
    m_file = &file;
    m_headerLength = headerLength;
    m_recordLength = std::max(1, recordLength);
    setRowCount(0);
}

void RowStore::setRowCount(std::uint32_t count)
{
    m_rowCount = m_readableRows = 0;
    if (!m_view.map(m_file->fd(),
                    std::size_t(m_headerLength) + std::size_t(count) * m_recordLength))
        throw Error(QStringLiteral("Cannot read %1: %2")
                        .arg(QFileInfo(m_file->path()).fileName(),
                             QString::fromLocal8Bit(std::strerror(errno))));
    m_rowCount = m_readableRows = count;
}

bool RowStore::checked(bool whole) const
{
    if (whole)
        return true;
    // Only the rows the file still holds whole stay readable.
    off_t size = 0;
    try {
        size = m_file->size();
    } catch (const Error&) {
        // A file that cannot even be measured holds nothing for us.
    }
    const off_t rows = std::max<off_t>(0, size - m_headerLength) / m_recordLength;
    m_readableRows = std::uint32_t(std::min<off_t>(rows, m_readableRows));
    return false;
}

std::uint32_t RowStore::readRows(std::uint32_t first, std::uint32_t count, char* dest) const
{
    const qsizetype read = m_file->readInto(m_headerLength + off_t(first - 1) * m_recordLength,
                                            dest, qsizetype(count) * m_recordLength);
    const auto got = std::uint32_t(read / m_recordLength);
    m_rowsRead += got;
    return got;
}

QByteArray RowStore::row(std::uint32_t recno) const
{
    return bytes(recno, 0, m_recordLength);
}

QByteArray RowStore::bytes(std::uint32_t recno, int offset, int length) const
{
    QByteArray out(length, Qt::Uninitialized);
    bool copied = false;
    if (recno >= 1 && recno <= m_readableRows &&
        std::size_t(m_rowCount) * std::size_t(m_recordLength) <= kViewedBytes) {
        // A small table stays in memory once read: a copy from the view costs
        // no call into the system, where a playlist's cursor reads rows by
        // the thousand.
        char* dest = out.data();
        copied = random(1, [&](const Rows& rows) {
            std::memcpy(dest, rows(recno) + offset, std::size_t(length));
        });
    } else if (recno >= 1 && recno <= m_readableRows) {
        // Read, not taken from the view: on a large file not yet in memory a
        // fault in the view reads megabytes around the row, a read only its pages.
        ++m_rowsRead;
        try {
            copied = m_file->readInto(m_headerLength + off_t(recno - 1) * m_recordLength + offset,
                                      out.data(), length) == length;
        } catch (const Error&) {
            // Read as a row the file lost.
        }
    }
    if (!copied) {
        out.fill(' ');
        if (offset == 0 && length > 0)
            out[0] = kDeletedFlag;
    }
    return out;
}

bool RowStore::isDeleted(std::uint32_t recno) const
{
    return bytes(recno, 0, 1).at(0) == kDeletedFlag;
}

} // namespace kelvo::dbase
