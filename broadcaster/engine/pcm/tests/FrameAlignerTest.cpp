/*
 * Tests FrameAligner, which trims each incoming block to whole 4-byte frames and carries the
 * leftover bytes to the front of the next block.
 */
#include "broadcaster/engine/pcm/FrameAligner.h"

#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace kelvo {
namespace {

std::vector<std::uint8_t> counting(int size, int start)
{
    std::vector<std::uint8_t> bytes(size);
    for (int i = 0; i < size; ++i)
        bytes[i] = std::uint8_t(start + i);
    return bytes;
}

TEST(FrameAligner, WholeFramesPassThroughUntouched)
{
    FrameAligner aligner;
    const auto block = counting(8820, 0);
    const FrameAligner::Block out = aligner.align(block.data(), 8820);
    // A block that is already whole frames comes back as the same pointer, not as a copy.
    EXPECT_EQ(out.data, block.data());
    EXPECT_EQ(out.size, 8820);
}

TEST(FrameAligner, OddBlockWaitsOneByteAndGoesFirstNextTime)
{
    FrameAligner aligner;
    const auto first = counting(8821, 0);
    FrameAligner::Block out = aligner.align(first.data(), 8821);
    EXPECT_EQ(out.size, 8820);
    EXPECT_EQ(aligner.waiting(), 1);

    const auto second = counting(8820, 8821);
    // The one byte held back goes first, then 8819 new bytes complete 8820, and the last new byte
    // waits in its turn.
    out = aligner.align(second.data(), 8820);
    ASSERT_EQ(out.size, 8820);
    EXPECT_EQ(out.data[0], std::uint8_t(8820)) << "the waiting byte leads";
    EXPECT_EQ(out.data[1], std::uint8_t(8821));
    EXPECT_EQ(aligner.waiting(), 1);
}

// However the blocks are cut, every byte comes out once, in order, in whole
// frames, and fewer than four bytes ever wait.
TEST(FrameAligner, TailNeverGrowsAndNothingIsLost)
{
    FrameAligner aligner;
    std::mt19937 random(3);
    std::vector<std::uint8_t> out;
    int written = 0;
    for (int n = 0; n < 2000; ++n) {
        // Sizes from 0 to 8999 include empty blocks and every remainder modulo 4.
        const int size = int(random() % 9000);
        const auto block = counting(size, written);
        written += size;
        const FrameAligner::Block aligned = aligner.align(block.data(), size);
        ASSERT_EQ(aligned.size % 4, 0);
        ASSERT_LT(aligner.waiting(), 4);
        out.insert(out.end(), aligned.data, aligned.data + aligned.size);
    }
    // Bytes handed out plus bytes still waiting equal the bytes written, and the output is an
    // in-order prefix of the input.
    EXPECT_EQ(int(out.size()) + aligner.waiting(), written);
    EXPECT_EQ(out, counting(int(out.size()), 0));
}

} // namespace
} // namespace kelvo
