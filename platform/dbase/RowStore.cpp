/*
 * Reads a table's fixed-length records from its file. attach() and setRowCount() keep a mapped
 * view over the header and the counted rows, readRows() copies runs of records with pread, and
 * bytes() reads one field through random(). A row outside the readable range, or one that could
 * not be copied, reads as blanks with the deleted flag, so callers see it as a deleted row.
 */
#include "platform/dbase/RowStore.h"

#include "platform/dbase/DbfHeader.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvo::dbase {

void RowStore::attach(int fd, int headerLength, int recordLength)
{
    if (fd != m_fd)
        m_view.map(fd, 0);
    m_fd = fd;
    m_headerLength = headerLength;
    // Kept at least 1 so the divisions by the record length below never divide by zero.
    m_recordLength = std::max(1, recordLength);
    setRowCount(0);
}

void RowStore::setRowCount(std::uint32_t count)
{
    m_rowCount = m_readableRows = count;
    // Both counts are reset together. Example: a 66-byte header and 10 rows of 50 bytes map 566
    // bytes.
    m_view.map(m_fd, std::size_t(m_headerLength) + std::size_t(count) * m_recordLength);
}

bool RowStore::checked(bool whole) const
{
    if (whole)
        return true;
    // Only the rows the file still holds whole stay readable.
    struct stat st
    {
    };
    const off_t size = ::fstat(m_fd, &st) == 0 ? st.st_size : 0;
    // Example: a 1066-byte file with a 66-byte header and 100-byte rows holds 10 whole rows, and a
    // short last row is not counted.
    const off_t rows = std::max<off_t>(0, size - m_headerLength) / m_recordLength;
    m_readableRows = std::uint32_t(std::min<off_t>(rows, m_readableRows));
    return false;
}

std::uint32_t RowStore::readRows(std::uint32_t first, std::uint32_t count, char* dest) const
{
    const std::size_t wanted = std::size_t(count) * m_recordLength;
    const off_t at = m_headerLength + off_t(first - 1) * m_recordLength;
    std::size_t done = 0;
    // Retries on EINTR and stops at end of file or on an error. Only whole records count, so 250
    // bytes of 100-byte rows return 2.
    while (done < wanted) {
        const ssize_t n = ::pread(m_fd, dest + done, wanted - done, at + off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += std::size_t(n);
    }
    const auto got = std::uint32_t(done / std::size_t(m_recordLength));
    m_rowsRead += got;
    return got;
}

QByteArray RowStore::row(std::uint32_t recno) const
{
    return bytes(recno, 0, m_recordLength);
}

QByteArray RowStore::bytes(std::uint32_t recno, int offset, int length) const
{
    QByteArray out(length, ' ');
    char* dest = out.data();
    bool copied = false;
    if (recno >= 1 && recno <= m_readableRows)
        copied = random(1, [&](const Rows& rows) {
            std::memcpy(dest, rows(recno) + offset, std::size_t(length));
        });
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
