/*
 * Tests TBuffer, a queue of fixed-capacity TChunk blocks, together with TChunk itself. Written
 * bytes become readable only once their chunk fills or Flush closes it. The parameterised cases
 * trace data size, free space and emptiness through sequences of writes and flushes in a buffer of
 * five 1024-byte chunks. The single tests cover partial reads, handing chunks out and in, Clear,
 * and changes of chunk size.
 */
#include "broadcaster/engine/pcm/TBuffer.h"
#include "broadcaster/engine/pcm/TChunk.h"
#include "platform/core/Error.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace kelvo {
namespace {

// Bytes run start, start+1 and so on, wrapping at 256, so any slice shows where in the stream it
// came from.
std::vector<std::uint8_t> counting(int size, int start = 0)
{
    std::vector<std::uint8_t> bytes(size);
    for (int i = 0; i < size; ++i)
        bytes[i] = std::uint8_t(start + i);
    return bytes;
}

// Writes the given sizes (a negative entry means Flush) into a (5, 1024)
// buffer and checks what it reports.
struct ArithmeticCase
{
    const char* name;
    std::vector<int> steps;
    int dataSize;
    int freeSpace;
    bool empty;
};

class BufferArithmetic : public testing::TestWithParam<ArithmeticCase>
{
};

TEST_P(BufferArithmetic, ReportsDataSizeAndFreeSpace)
{
    const ArithmeticCase& c = GetParam();
    // Five chunks of 1024 bytes make up the 5120 bytes that free space counts down from.
    TBuffer buffer(5, 1024);
    int written = 0;
    for (int step : c.steps) {
        // A negative step stands for Flush and adds no bytes.
        if (step < 0) {
            buffer.Flush();
            continue;
        }
        const auto bytes = counting(step, written);
        buffer.Write(bytes.data(), step);
        written += step;
    }
    EXPECT_EQ(buffer.GetDataSize(), c.dataSize);
    EXPECT_EQ(buffer.GetFreeSpace(), c.freeSpace);
    EXPECT_EQ(buffer.IsEmpty(), c.empty);

    // Read hands back exactly the readable bytes, in order.
    std::vector<std::uint8_t> out(written + 16);
    // Asking for 16 bytes more than were written shows that Read stops at the readable data, and
    // what it returns must be the earliest bytes written, in order.
    ASSERT_EQ(buffer.Read(out.data(), int(out.size())), c.dataSize);
    out.resize(c.dataSize);
    EXPECT_EQ(out, counting(c.dataSize));
}

// In twoAndAHalf, 2500 bytes fill two chunks and leave 452 in a third, so 2048 bytes are readable
// and free space is the third chunk's remaining 572 plus two unused chunks. A flush gives up the
// rest of its chunk, so free space drops by a whole chunk. Flushing a chunk that just filled, or
// flushing twice, costs nothing more. Free space stops at zero once writes pass the five chunks,
// yet writes are still accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, BufferArithmetic,
    testing::Values(ArithmeticCase{"new", {}, 0, 5 * 1024, true},
                    ArithmeticCase{"partChunkUnreadable", {1000}, 0, 24 + 4 * 1024, false},
                    ArithmeticCase{"partChunkFlushed", {1000, -1}, 1000, 4 * 1024, false},
                    ArithmeticCase{"exactChunkCompletes", {1024}, 1024, 4 * 1024, false},
                    ArithmeticCase{"twoAndAHalf", {2500}, 2048, (1024 - 452) + 1024 * 2, false},
                    ArithmeticCase{
                        "manySmallWrites", {100, 900, 24, 10}, 1024, 1014 + 3 * 1024, false},
                    ArithmeticCase{"sevenChunksNoFreeSpace", {7 * 1024}, 7 * 1024, 0, false},
                    ArithmeticCase{"overPlanStillAccepts", {7 * 1024, 300}, 7 * 1024, 0, false},
                    ArithmeticCase{"flushEmptyCurrent", {1024, -1}, 1024, 4 * 1024, false},
                    ArithmeticCase{"flushTwice", {10, -1, -1}, 10, 4 * 1024, false},
                    ArithmeticCase{"writeAfterFlush", {10, -1, 20, -1}, 30, 3 * 1024, false}),
    [](const testing::TestParamInfo<ArithmeticCase>& info) { return info.param.name; });

// Fields: the chunk's capacity, the bytes written before the measured write, the bytes offered,
// the bytes that write should accept, and whether the chunk is full afterwards.
struct ChunkWriteCase
{
    int capacity;
    int before;
    int count;
    int written;
    bool complete;
};

class ChunkWrite : public testing::TestWithParam<ChunkWriteCase>
{
};

TEST_P(ChunkWrite, FillsAndCompletes)
{
    const ChunkWriteCase& c = GetParam();
    TChunk chunk(c.capacity);
    const auto bytes = counting(c.before + c.count);
    chunk.Write(bytes.data(), c.before);
    // Write accepts only what fits: with 12 of 16 bytes used, a 10-byte write takes 4 and
    // completes the chunk, and a full chunk takes 0.
    EXPECT_EQ(chunk.Write(bytes.data() + c.before, c.count), c.written);
    EXPECT_EQ(chunk.GetSize(), c.before + c.written);
    EXPECT_EQ(chunk.GetComplete(), c.complete);
    // The stored bytes equal the first GetSize() bytes offered, so a clipped write keeps the head
    // of its input.
    EXPECT_EQ(std::memcmp(chunk.GetData(), bytes.data(), chunk.GetSize()), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ChunkWrite,
                         testing::Values(ChunkWriteCase{16, 0, 10, 10, false},
                                         ChunkWriteCase{16, 12, 10, 4, true},
                                         ChunkWriteCase{16, 6, 10, 10, true},
                                         ChunkWriteCase{16, 16, 5, 0, true},
                                         ChunkWriteCase{16, 0, 0, 0, false}));

TEST(Chunk, ReadsWhatWasWrittenWhetherCompleteOrNot)
{
    TChunk chunk(8);
    const auto bytes = counting(5);
    chunk.Write(bytes.data(), 5);
    std::uint8_t out[8] = {};
    // Reading does not need a complete chunk; Read returns at most what is available and advances
    // the read position.
    EXPECT_EQ(chunk.Read(out, 3), 3);
    EXPECT_EQ(chunk.GetAvailable(), 2);
    EXPECT_EQ(chunk.Read(out + 3, 8), 2);
    EXPECT_TRUE(chunk.IsAllRead());
    EXPECT_EQ(std::memcmp(out, bytes.data(), 5), 0);
}

TEST(Chunk, RefusesSizeAboveCapacity)
{
    TChunk chunk(8);
    chunk.SetSize(4);
    try {
        chunk.SetSize(9);
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.text(), "Data size bigger than allocated size");
    }
    // The refused SetSize leaves the earlier size in place.
    EXPECT_EQ(chunk.GetSize(), 4);
}

TEST(Buffer, PartialReadLeavesSecondChunkAtItsPosition)
{
    TBuffer buffer(5, 1024);
    const auto bytes = counting(2048);
    buffer.Write(bytes.data(), 2048);
    std::vector<std::uint8_t> out(1500);
    // Reading 1500 bytes takes all of the first chunk and 476 bytes of the second, leaving 548.
    EXPECT_EQ(buffer.Read(out.data(), 1500), 1500);
    EXPECT_EQ(buffer.GetDataSize(), 548);
    // GetChunk hands out the half-read chunk with its position kept, and after that the buffer
    // holds nothing.
    IChunkPtr second = buffer.GetChunk();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->GetPosition(), 476);
    EXPECT_EQ(second->GetAvailable(), 548);
    EXPECT_TRUE(buffer.IsEmpty());
}

TEST(Buffer, GetChunkWaitsForTheChunkToClose)
{
    TBuffer buffer(5, 1024);
    const auto bytes = counting(100);
    buffer.Write(bytes.data(), 100);
    // A chunk that is neither full nor flushed is not handed out.
    EXPECT_FALSE(buffer.GetChunk());
    buffer.Flush();
    IChunkPtr chunk = buffer.GetChunk();
    ASSERT_TRUE(chunk);
    EXPECT_EQ(chunk->GetSize(), 100);
    EXPECT_TRUE(buffer.IsEmpty());
}

TEST(Buffer, PutChunkQueuesAfterWhatWasWritten)
{
    TBuffer buffer(5, 1024);
    const auto head = counting(10);
    buffer.Write(head.data(), 10);

    IChunkPtr empty = std::make_shared<TChunk>(64);
    // The 10 written bytes still sit in an unclosed chunk, so the data size stays 0; an empty
    // chunk is refused and the caller's pointer stays set.
    buffer.PutChunk(empty);
    EXPECT_TRUE(empty) << "an empty chunk stays with the caller";
    EXPECT_EQ(buffer.GetDataSize(), 0);

    IChunkPtr chunk = std::make_shared<TChunk>(64);
    const auto tail = counting(20, 10);
    chunk->Write(tail.data(), 20);
    // Putting a chunk that holds data first closes the 10-byte chunk, then takes ownership and
    // clears the caller's pointer, so all 30 bytes read back in order.
    buffer.PutChunk(chunk);
    EXPECT_FALSE(chunk);
    EXPECT_EQ(buffer.GetDataSize(), 30);
    std::vector<std::uint8_t> out(30);
    EXPECT_EQ(buffer.Read(out.data(), 30), 30);
    EXPECT_EQ(out, counting(30));
}

TEST(Buffer, ClearWhileFillingStartsAFreshChunk)
{
    TBuffer buffer(5, 1024);
    const auto before = counting(500);
    buffer.Write(before.data(), 500);
    // Clear drops the 500 unflushed bytes, and the next write must not append to their chunk.
    buffer.Clear();
    EXPECT_TRUE(buffer.IsEmpty());
    const auto after = counting(300, 7);
    buffer.Write(after.data(), 300);
    buffer.Flush();
    std::vector<std::uint8_t> out(300);
    EXPECT_EQ(buffer.Read(out.data(), 1000), 300);
    EXPECT_EQ(out, after);
}

TEST(Buffer, ReusesTheSpareChunkOnlyAtTheCurrentSize)
{
    TBuffer buffer(5, 16);
    const auto bytes = counting(16);
    buffer.Write(bytes.data(), 16);
    std::uint8_t out[16];
    buffer.Read(out, 16);
    // The 16-byte chunk just read is left spare. After the size change it must not be reused:
    // otherwise the first 16-byte write would complete it, the second would start a 32-byte chunk,
    // and only 16 bytes would be readable.
    buffer.SetChunkSize(32);
    buffer.Write(bytes.data(), 16);
    buffer.Write(bytes.data(), 16);
    EXPECT_EQ(buffer.GetDataSize(), 32) << "one new chunk of the new size";
}

} // namespace
} // namespace kelvo
