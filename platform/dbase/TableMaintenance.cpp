// The production index of a table and the operations that need the table to
// themselves: reindex and pack.
#include "platform/core/AtomicFile.h"
#include "platform/dbase/Errors.h"
#include "platform/dbase/FileLock.h"
#include "platform/dbase/Table.h"
#include "platform/dbase/mdx/ProductionIndexFlags.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvo::dbase {
namespace {

// A pack writes "<table>.kelvo-pack" and "<index>.kelvo-pack", then renames the
// table's file over the old one (the commit) and then the index's. While the
// table's temporary file exists nothing is committed; once it is gone, a
// leftover index file is the new table's index that still has to be moved in.
const QString kPackSuffix = QStringLiteral(".kelvo-pack");

[[noreturn]] void failOn(const QString& path)
{
    throw Error(QStringLiteral("Cannot write %1: %2")
                    .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
}

void syncFolderOf(const QString& path)
{
    const int fd = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        failOn(path);
    const int rc = ::fsync(fd);
    ::close(fd);
    if (rc != 0)
        failOn(path);
}

// Written and on disk before anything is renamed.
void writeDurably(const QString& path, const QByteArray& bytes, mode_t mode)
{
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0)
        failOn(path);
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, std::size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            failOn(path);
        }
        p += n;
        left -= n;
    }
    if (::fsync(fd) != 0) {
        ::close(fd);
        failOn(path);
    }
    ::close(fd);
}

void renameDurably(const QString& from, const QString& to)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        failOn(to);
    syncFolderOf(to);
}

void removeFile(const QString& path)
{
    ::unlink(QFile::encodeName(path).constData());
}

} // namespace

// Turns the table's shared hold on the usage byte into an exclusive one for
// one operation; it fails at once while any other open file description of
// the table (another program, or another Table of this one) holds it.
class Table::ExclusiveUse
{
public:
    explicit ExclusiveUse(Table& table) : m_table(table)
    {
        if (!tryLockRange(table.m_file.fd(), LockKind::Exclusive, kUsageLockOffset, 1))
            throw TableInUse(QStringLiteral("Table in use: %1 is open in another program. Close "
                                            "it there and try again.")
                                 .arg(table.fileName()));
    }
    ~ExclusiveUse()
    {
        if (m_table.m_mode == OpenMode::Shared)
            tryLockRange(m_table.m_file.fd(), LockKind::Shared, kUsageLockOffset, 1);
    }
    ExclusiveUse(const ExclusiveUse&) = delete;
    ExclusiveUse& operator=(const ExclusiveUse&) = delete;

private:
    Table& m_table;
};

void Table::recoverInterruptedPack()
{
    // Runs under this open's shared hold, so no pack is under way.
    const QString tableTemp = m_path + kPackSuffix;
    const QString indexTemp = m_indexPath + kPackSuffix;
    if (QFileInfo::exists(tableTemp)) {
        removeFile(tableTemp);
        removeFile(indexTemp);
    } else if (QFileInfo::exists(indexTemp)) {
        ::rename(QFile::encodeName(indexTemp).constData(),
                 QFile::encodeName(m_indexPath).constData());
    }
}

void Table::loadIndexTags()
{
    m_indexTags.clear();
    m_indexedFields.clear();
    if (productionIndexFlag() == 0 || !QFileInfo::exists(m_indexPath))
        return;
    try {
        m_indexTags = readIndexTags(m_indexPath);
    } catch (const Error&) {
        // A damaged index leaves the table usable in the orders of its fields.
        return;
    }
    for (const MdxTagDefinition& tag : m_indexTags) {
        const int field = fieldIndex(tag.expression.trimmed());
        if (field >= 0)
            m_indexedFields.push_back(field);
    }
}

void Table::applyIndexFlags(QByteArray& header) const
{
    if (!m_indexTags.empty())
        applyProductionIndexFlags(header, true, indexedFieldNames(m_indexTags));
}

void Table::markIndexDirty(const char* oldRecord, const QByteArray& newRecord)
{
    if (m_indexTags.empty() || m_indexDirty)
        return;
    if (*oldRecord != newRecord.at(0)) {
        m_indexDirty = true;
        return;
    }
    for (const int field : m_indexedFields) {
        const int offset = fieldOffset(field);
        if (std::memcmp(oldRecord + offset, newRecord.constData() + offset,
                        std::size_t(m_header.fields[std::size_t(field)].length)) != 0) {
            m_indexDirty = true;
            return;
        }
    }
}

void Table::saveIndex()
{
    if (!m_indexDirty || !m_writable || m_indexTags.empty())
        return;
    // A table copied over ours brought its own index; ours describes rows that are gone.
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(m_path).constData(), &st) != 0 || st.st_dev != m_device ||
        st.st_ino != m_inode)
        return;
    // Appends of other programs wait meanwhile, so the index holds every row the file holds.
    ScopedRangeLock lock(m_file.fd(), LockKind::Exclusive, kAppendLockOffset, 1);
    if (fileChanged())
        reloadUnlocked();
    writeIndexOfRows();
}

void Table::writeIndexOfRows()
{
    writeFileAtomically(
        m_indexPath, buildIndex(m_indexTags, m_header, m_rows.data(), m_rowCount, m_path, today()));
    m_indexDirty = false;
}

void Table::reindex()
{
    requireWritable();
    ExclusiveUse use(*this);
    // Read again in full: a write of another program within one tick of the file
    // clock leaves size and time as they were, and a pack must not lose it.
    reload();
    if (m_indexTags.empty())
        return;
    QByteArray header = m_header.bytes;
    applyIndexFlags(header);
    if (header != m_header.bytes) {
        m_file.write(0, header);
        m_header.bytes = header;
        rememberSignature();
    }
    writeIndexOfRows();
}

void Table::pack()
{
    requireWritable();
    ExclusiveUse use(*this);
    reload();

    const auto length = qsizetype(m_header.recordLength);
    QByteArray rows;
    rows.reserve(qsizetype(m_rowCount) * length + 1);
    std::uint32_t live = 0;
    for (std::uint32_t recno = 1; recno <= m_rowCount; ++recno) {
        const char* record = recordData(recno);
        if (*record == kDeletedFlag)
            continue;
        rows.append(record, length);
        ++live;
    }
    QByteArray header = m_header.bytes;
    applyIndexFlags(header);
    stampRecordCount(header, live);
    stampDate(header, today());
    const QByteArray index =
        m_indexTags.empty()
            ? QByteArray()
            : buildIndex(m_indexTags, m_header, rows.constData(), live, m_path, today());
    rows.append(kEndOfFile);

    struct stat st
    {
    };
    ::fstat(m_file.fd(), &st);
    const QString tableTemp = m_path + kPackSuffix;
    const QString indexTemp = m_indexPath + kPackSuffix;
    PosixFile packed;
    try {
        writeDurably(tableTemp, header + rows, st.st_mode & 07777);
        if (!index.isEmpty())
            writeDurably(indexTemp, index, 0644);
        packed = PosixFile(tableTemp, true);
        // Held before the rename, so no one can open the new file as unused.
        tryLockRange(packed.fd(), LockKind::Exclusive, kUsageLockOffset, 1);
        renameDurably(tableTemp, m_path);
    } catch (...) {
        removeFile(tableTemp);
        removeFile(indexTemp);
        throw;
    }

    m_file = std::move(packed);
    ::fstat(m_file.fd(), &st);
    m_device = st.st_dev;
    m_inode = st.st_ino;
    reload();
    m_indexDirty = false;
    if (!index.isEmpty())
        renameDurably(indexTemp, m_indexPath);
}

} // namespace kelvo::dbase
