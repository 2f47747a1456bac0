#include "platform/dbase/files/MemoFile.h"

#include "platform/core/AtomicFile.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/Error.h"
#include "platform/dbase/files/FileLock.h"

#include <QFileInfo>
#include <algorithm>
#include <limits>

namespace kelvo::dbase {
namespace {

constexpr int kDefaultBlockSize = 512;
constexpr int kBlockHeaderSize = 8;

} // namespace

MemoFile::MemoFile(const QString& path, bool dbase4, bool writable, const Clock& clock)
    : m_file(path, writable), m_clock(clock), m_dbase4(dbase4)
{
    const QByteArray header = m_file.read(0, kDefaultBlockSize);
    if (m_dbase4 && header.size() >= 22) {
        const int size = readLe16(header, 20);
        if (size >= 64)
            m_blockSize = size;
    }
}

QByteArray MemoFile::read(std::uint32_t block) const
{
    if (block == 0)
        return {};
    const off_t start = off_t(block) * m_blockSize;
    const QByteArray head = m_file.read(start, kBlockHeaderSize);
    if (head.size() == kBlockHeaderSize && head.startsWith(QByteArray("\xFF\xFF\x08\x00", 4))) {
        const std::uint32_t length = readLe32(head, 4);
        if (length < kBlockHeaderSize)
            return {};
        // A damaged length gives what the file holds, never a request for gigabytes.
        const off_t stored = std::max<off_t>(0, m_file.size() - start - kBlockHeaderSize);
        return m_file.read(start + kBlockHeaderSize,
                           qsizetype(std::min<off_t>(length - kBlockHeaderSize, stored)));
    }
    // dBASE III: the text runs up to the end mark.
    QByteArray out;
    for (off_t at = start;; at += m_blockSize) {
        const QByteArray chunk = m_file.read(at, m_blockSize);
        const qsizetype mark = chunk.indexOf('\x1A');
        if (mark >= 0)
            return out + chunk.left(mark);
        out += chunk;
        if (chunk.size() < m_blockSize)
            return out;
    }
}

std::uint32_t MemoFile::append(const QByteArray& bytes, std::uint32_t lastBlock)
{
    ScopedRangeLock lock(m_file.fd(), LockKind::Exclusive, kAppendLockOffset, 1,
                         {m_clock, kLockWaitMs, QFileInfo(m_file.path()).fileName()});
    // Blocks go at the file's end: a header naming a block before it was left
    // behind by a program that stopped, one beyond it is damaged, and would
    // grow the file by as much.
    const std::uint64_t next =
        std::max<std::uint64_t>((std::uint64_t(m_file.size()) + m_blockSize - 1) / m_blockSize, 1);
    if (next > lastBlock)
        return 0;

    QByteArray block;
    if (m_dbase4) {
        block = QByteArray("\xFF\xFF\x08\x00", 4);
        appendLe32(block, std::uint32_t(bytes.size()) + 8);
        block += bytes;
    } else {
        block = bytes + QByteArray("\x1A\x1A", 2);
    }
    const qsizetype padded = (block.size() + m_blockSize - 1) / m_blockSize * m_blockSize;
    // The header's next free block is 32 bits wide too: it must not wrap.
    const std::uint64_t nextFreeBlock = next + std::uint64_t(padded / m_blockSize);
    if (nextFreeBlock > std::numeric_limits<std::uint32_t>::max())
        return 0;
    block.append(QByteArray(padded - block.size(), '\0'));
    // A full disk must not leave part of a block or a pointer past the file's end.
    const off_t size = m_file.size();
    const QByteArray nextField = m_file.read(0, 4);
    try {
        m_file.write(off_t(next) * m_blockSize, block);
        QByteArray nextFree;
        appendLe32(nextFree, std::uint32_t(nextFreeBlock));
        m_file.write(0, nextFree);
        m_file.flushIfNetwork();
    } catch (const Error&) {
        m_file.restore(size, {{0, nextField}});
        throw;
    }
    lock.release();
    return std::uint32_t(next);
}

void MemoFile::create(const QString& path, bool dbase4)
{
    QByteArray header(kDefaultBlockSize, '\0');
    writeLe32(header, 0, 1);
    if (dbase4)
        writeLe16(header, 20, kDefaultBlockSize);
    else
        header[16] = 0x03;
    writeFileAtomically(path, header);
}

} // namespace kelvo::dbase
