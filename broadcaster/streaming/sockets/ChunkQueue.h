#pragma once

#include <QByteArray>
#include <cstdint>
#include <deque>
#include <mutex>

namespace kelvo {

// A locked first-in-first-out byte queue between a socket's thread and its
// owner. Writers fill the newest chunk; readers see only closed chunks, so a
// writer decides with flush() when its bytes may go. Writing never refuses.
class ChunkQueue
{
public:
    static constexpr int kChunkSize = 1024;

    void write(const char* data, std::int64_t size);
    void write(const QByteArray& bytes) { write(bytes.constData(), bytes.size()); }
    // Closes the chunk being filled so its bytes become readable.
    void flush();
    // write() and flush() in one step: a reader that empties the queue
    // between the two would otherwise be woken twice for one block.
    void writeAndFlush(const char* data, std::int64_t size);
    // Bytes of closed chunks not yet taken.
    std::int64_t readableSize() const;
    // Up to maxBytes readable bytes, oldest first.
    QByteArray read(std::int64_t maxBytes);
    // The oldest closed chunk whole (what is left of it), or empty.
    QByteArray takeChunk();
    void clear();
    // An eventfd the queue signals when bytes become readable in an empty
    // queue, so a reader can sleep in poll() until there is work; -1 for none.
    void setReadableEvent(int eventFd);

private:
    // Called with the lock held.
    void append(const char* data, std::int64_t size);
    void closeOpenChunk();
    // Signals the readable event when the call made an empty queue readable.
    void wakeReader(bool wasEmpty);

    mutable std::mutex m_mutex;
    std::deque<QByteArray> m_closed;
    qsizetype m_frontPosition = 0;
    std::int64_t m_readable = 0;
    QByteArray m_open;
    int m_readableEvent = -1;
};

} // namespace kelvo
