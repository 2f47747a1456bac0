#include "broadcaster/engine/pcm/TBuffer.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <thread>
#include <vector>

namespace kelvo {
namespace {

constexpr std::int64_t kTotalBytes = 4 * 1024 * 1024;
constexpr std::int32_t kHighWater = 64 * 1024;

// The byte at a stream position, so both sides know the stream without
// sharing it.
std::uint8_t streamByte(std::int64_t position)
{
    return std::uint8_t((position * 2654435761u) >> 13);
}

std::uint64_t fnv(std::uint64_t hash, const std::uint8_t* data, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i)
        hash = (hash ^ data[i]) * 1099511628211u;
    return hash;
}

constexpr std::uint64_t kFnvStart = 14695981039346656037u;

struct Received
{
    std::int64_t bytes = 0;
    std::uint64_t hash = kFnvStart;
    std::int64_t misplaced = 0;
};

// Reads on this thread until total bytes came (or a generous time-out, so a
// lost byte fails the test instead of hanging it); read(dest, most) -> got.
template <class ReadFn> Received consume(std::int64_t total, ReadFn read)
{
    Received received;
    std::vector<std::uint8_t> out(4096);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (received.bytes < total && std::chrono::steady_clock::now() < deadline) {
        const std::int32_t got = read(out.data(), std::int32_t(out.size()));
        for (std::int32_t i = 0; i < got; ++i)
            received.misplaced += out[i] != streamByte(received.bytes + i);
        received.hash = fnv(received.hash, out.data(), got);
        received.bytes += got;
        if (got == 0)
            std::this_thread::yield();
    }
    return received;
}

// A socket thread writes while the main thread reads, in sizes that never
// line up with the chunks; every byte must arrive once and in order. Run
// under ThreadSanitizer too (the tsan test build).
TEST(BufferThreads, ProducerAndConsumerAgreeOnEveryByte)
{
    TBuffer buffer(5, 1024);
    std::atomic<bool> abandon = false;
    std::uint64_t sentHash = kFnvStart;

    std::thread producer([&] {
        std::mt19937 random(7);
        std::vector<std::uint8_t> block;
        for (std::int64_t position = 0; position < kTotalBytes && !abandon;) {
            const auto size =
                std::int32_t(std::min<std::int64_t>(random() % 3000 + 1, kTotalBytes - position));
            block.resize(size);
            for (std::int32_t i = 0; i < size; ++i)
                block[i] = streamByte(position + i);
            sentHash = fnv(sentHash, block.data(), block.size());
            buffer.Write(block.data(), size);
            position += size;
            while (buffer.GetDataSize() > kHighWater && !abandon)
                std::this_thread::yield();
        }
        buffer.Flush();
    });

    std::mt19937 random(11);
    const Received received = consume(kTotalBytes, [&](std::uint8_t* dest, std::int32_t most) {
        const auto want = std::int32_t(random() % most + 1);
        // Grouped under the buffer's lock, as a reader checking the size
        // before reading does; the lock is re-entrant.
        buffer.Lock();
        const std::int32_t got = buffer.Read(dest, std::min(want, buffer.GetDataSize()));
        buffer.Unlock();
        return got;
    });
    abandon = true;
    producer.join();

    EXPECT_EQ(received.bytes, kTotalBytes);
    EXPECT_EQ(received.misplaced, 0);
    EXPECT_EQ(received.hash, sentHash);
    EXPECT_TRUE(buffer.IsEmpty());
}

// Chunks taken out whole by one thread and handed to another, as the
// converters pass encoded chunks on.
TEST(BufferThreads, ChunksHandedAcrossThreadsArriveWhole)
{
    TBuffer source(5, 512);
    TBuffer sink(5, 512);
    constexpr int kChunks = 2000;
    std::atomic<bool> abandon = false;

    std::thread mover([&] {
        int moved = 0;
        while (moved < kChunks && !abandon) {
            IChunkPtr chunk = source.GetChunk();
            if (!chunk) {
                std::this_thread::yield();
                continue;
            }
            sink.PutChunk(chunk);
            ++moved;
        }
    });

    std::vector<std::uint8_t> block(512);
    std::uint64_t sentHash = kFnvStart;
    for (int n = 0; n < kChunks; ++n) {
        for (int i = 0; i < 512; ++i)
            block[i] = streamByte(std::int64_t(n) * 512 + i);
        sentHash = fnv(sentHash, block.data(), block.size());
        source.Write(block.data(), 512);
    }

    const Received received =
        consume(std::int64_t(kChunks) * 512,
                [&](std::uint8_t* dest, std::int32_t) { return sink.Read(dest, 700); });
    abandon = true;
    mover.join();
    EXPECT_EQ(received.bytes, std::int64_t(kChunks) * 512);
    EXPECT_EQ(received.misplaced, 0);
    EXPECT_EQ(received.hash, sentHash);
}

} // namespace
} // namespace kelvo
