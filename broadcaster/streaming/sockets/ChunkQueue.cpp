/*
 * Implements the locked chunk queue. Every write goes through append, which fills the open chunk
 * and closes it each time it reaches kChunkSize bytes, and flush closes a partly filled chunk.
 * m_readable counts the bytes in closed chunks not yet taken. read and takeChunk lower it, and
 * m_frontPosition marks how far read has consumed the oldest chunk. Every public call takes the
 * mutex, and each writing call signals the eventfd only when it turns an empty queue readable.
 */
#include "broadcaster/streaming/sockets/ChunkQueue.h"

#include <algorithm>
#include <cstdint>
#include <unistd.h>

namespace kelvo {

void ChunkQueue::write(const char* data, std::int64_t size)
{
    std::lock_guard lock(m_mutex);
    // This is sampled before append because append may close chunks and raise m_readable.
    const bool wasEmpty = m_readable == 0;
    append(data, size);
    wakeReader(wasEmpty);
}

void ChunkQueue::writeAndFlush(const char* data, std::int64_t size)
{
    std::lock_guard lock(m_mutex);
    const bool wasEmpty = m_readable == 0;
    append(data, size);
    if (!m_open.isEmpty())
        closeOpenChunk();
    wakeReader(wasEmpty);
}

void ChunkQueue::append(const char* data, std::int64_t size)
{
    while (size > 0) {
        // Example: with 1000 bytes open and 2100 to write, 24 bytes close the open chunk, two full
        // chunks of 1024 follow, and 28 bytes stay open.
        const auto room = kChunkSize - m_open.size();
        const auto count = static_cast<qsizetype>(std::min<std::int64_t>(room, size));
        m_open.append(data, count);
        data += count;
        size -= count;
        if (m_open.size() == kChunkSize)
            closeOpenChunk();
    }
}

void ChunkQueue::flush()
{
    std::lock_guard lock(m_mutex);
    const bool wasEmpty = m_readable == 0;
    if (!m_open.isEmpty())
        closeOpenChunk();
    wakeReader(wasEmpty);
}

void ChunkQueue::closeOpenChunk()
{
    m_readable += m_open.size();
    m_closed.push_back(std::move(m_open));
    // A moved-from QByteArray is only guaranteed valid, so it is reset to empty explicitly.
    m_open = QByteArray();
}

void ChunkQueue::wakeReader(bool wasEmpty)
{
    // Only the first readable bytes wake the reader: it takes chunks until
    // the queue is empty before it sleeps again.
    if (wasEmpty && m_readable > 0 && m_readableEvent >= 0) {
        const std::uint64_t one = 1;
        // An eventfd adds the written 1 to its counter, so several signals before the reader polls
        // still read as one readable state.
        [[maybe_unused]] const auto written = ::write(m_readableEvent, &one, sizeof one);
    }
}

void ChunkQueue::setReadableEvent(int eventFd)
{
    std::lock_guard lock(m_mutex);
    m_readableEvent = eventFd;
}

std::int64_t ChunkQueue::readableSize() const
{
    std::lock_guard lock(m_mutex);
    return m_readable;
}

QByteArray ChunkQueue::read(std::int64_t maxBytes)
{
    std::lock_guard lock(m_mutex);
    QByteArray out;
    while (!m_closed.empty() && out.size() < maxBytes) {
        const QByteArray& front = m_closed.front();
        // Each pass copies at most what remains of the front chunk and what maxBytes still allows.
        // A maxBytes of 0 or less returns empty and changes nothing.
        const auto count = static_cast<qsizetype>(
            std::min<std::int64_t>(front.size() - m_frontPosition, maxBytes - out.size()));
        out.append(front.constData() + m_frontPosition, count);
        m_frontPosition += count;
        if (m_frontPosition == front.size()) {
            // A fully read chunk is dropped and the position reset, so the position always refers
            // to the current front chunk.
            m_closed.pop_front();
            m_frontPosition = 0;
        }
    }
    m_readable -= out.size();
    return out;
}

QByteArray ChunkQueue::takeChunk()
{
    std::lock_guard lock(m_mutex);
    if (m_closed.empty())
        return {};
    // mid skips the part that read already took, so partly read bytes are never returned twice.
    QByteArray chunk = m_closed.front().mid(m_frontPosition);
    m_closed.pop_front();
    m_frontPosition = 0;
    m_readable -= chunk.size();
    return chunk;
}

void ChunkQueue::clear()
{
    std::lock_guard lock(m_mutex);
    // Clearing also discards the open chunk's unflushed bytes and sends no signal.
    m_closed.clear();
    m_frontPosition = 0;
    m_readable = 0;
    m_open = QByteArray();
}

} // namespace kelvo
