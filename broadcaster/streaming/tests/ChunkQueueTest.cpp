#include "broadcaster/streaming/sockets/ChunkQueue.h"

#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace kelvo {
namespace {

// The readable event's count since last read: how often a reader was woken.
std::uint64_t wakeUps(int event)
{
    std::uint64_t count = 0;
    return ::read(event, &count, sizeof count) == sizeof count ? count : 0;
}

// A block of audio longer than a chunk, queued while the reader empties the
// queue as fast as it fills: write-then-flush wakes the reader for the full
// chunk and again for the rest; one writeAndFlush wakes it once.
TEST(ChunkQueue, ABlockQueuedAndFlushedInOneStepWakesTheReaderOnce)
{
    const int event = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    ASSERT_GE(event, 0);
    ChunkQueue queue;
    queue.setReadableEvent(event);
    const QByteArray block(ChunkQueue::kChunkSize + 600, 'a');

    queue.write(block);
    EXPECT_EQ(queue.takeChunk().size(), ChunkQueue::kChunkSize);
    queue.flush();
    EXPECT_EQ(queue.takeChunk().size(), 600);
    EXPECT_EQ(wakeUps(event), 2u) << "in two steps";

    queue.writeAndFlush(block.constData(), block.size());
    EXPECT_EQ(wakeUps(event), 1u);
    EXPECT_EQ(queue.readableSize(), block.size());
    EXPECT_EQ(queue.read(block.size()), block);

    // Bytes added to a queue not yet emptied wake no one: the reader is up.
    queue.writeAndFlush("x", 1);
    queue.writeAndFlush("y", 1);
    EXPECT_EQ(wakeUps(event), 1u);
    EXPECT_EQ(queue.read(2), QByteArray("xy"));
    ::close(event);
}

} // namespace
} // namespace kelvo
