/*
 * Drives TVUMeter with stereo 16-bit blocks built in memory and checks its readings, which give
 * decibels below full scale as positive numbers from 0 to 255, with -255 before any reading. A
 * reading is taken from each updateBytes of audio, and a longer Delay makes GetLevels read an
 * older entry of the ring. Callbacks registered with Follow are called from Feed for as long as
 * their handle is held. The dButils conversions the meter relies on are checked at the end.
 */
#include "broadcaster/engine/pcm/TVUMeter.h"
#include "broadcaster/engine/pcm/dButils.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace kelvo {
namespace {

// Stereo 16-bit frames with the given left and right values.
std::vector<std::uint8_t> frames(int count, std::int16_t left, std::int16_t right)
{
    // Four bytes per frame, left sample then right, each copied in the machine's byte order.
    std::vector<std::uint8_t> bytes(count * 4);
    for (int i = 0; i < count; ++i) {
        std::memcpy(&bytes[i * 4], &left, 2);
        std::memcpy(&bytes[i * 4 + 2], &right, 2);
    }
    return bytes;
}

std::vector<std::uint8_t> square(int count, std::int16_t amplitude)
{
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < count; ++i) {
        // The sign flips every 50 frames: frames 0 to 49 are -amplitude and 50 to 99 are
        // +amplitude, so a block of 1102 frames holds both extremes.
        const std::int16_t v = (i / 50) % 2 ? amplitude : std::int16_t(-amplitude);
        const auto frame = frames(1, v, v);
        bytes.insert(bytes.end(), frame.begin(), frame.end());
    }
    return bytes;
}

// Returns the left and right readings as a pair so a test can compare both at once.
std::pair<double, double> levels(const TVUMeter& meter)
{
    double left = 0;
    double right = 0;
    meter.GetLevels(left, right);
    return {left, right};
}

TEST(VUMeter, DefaultsGiveOneReadingPer25Ms)
{
    TVUMeter meter;
    meter.Reset();
    // 25 ms of 44.1 kHz audio in 4-byte frames is 1102.5 frames, rounded to 1102 frames or 4408
    // bytes, so each 1102-frame block below yields exactly one reading.
    EXPECT_EQ(meter.updateBytes(), 4408);
    EXPECT_EQ(meter.ringLength(), 1);
    EXPECT_EQ(levels(meter), std::make_pair(-255.0, -255.0)) << "before any audio";
}

TEST(VUMeter, SilenceReads255AndFullScaleReads0)
{
    TVUMeter meter;
    meter.Reset();
    const auto silence = frames(1102, 0, 0);
    meter.Feed(silence.data(), int(silence.size()));
    // Silence reads the 255 floor rather than a computed value.
    EXPECT_EQ(levels(meter), std::make_pair(255.0, 255.0));

    const auto loud = square(1102, 32767);
    meter.Feed(loud.data(), int(loud.size()));
    // 32767 counts as full scale and reads 0.
    EXPECT_EQ(levels(meter), std::make_pair(0.0, 0.0));
}

TEST(VUMeter, MinimumSampleCountsAsFullScale)
{
    TVUMeter meter;
    meter.Reset();
    const auto block = frames(1102, -32768, 16384);
    meter.Feed(block.data(), int(block.size()));
    // -32768 counts by its magnitude; 16384 is half of full scale, 6.02 dB down, and reads 6.
    EXPECT_EQ(levels(meter), std::make_pair(0.0, 6.0));
}

TEST(VUMeter, FallsOneDecibelPerReadingAfterTheSoundStops)
{
    TVUMeter meter;
    meter.Reset();
    const auto loud = square(1102, 32767);
    meter.Feed(loud.data(), int(loud.size()));
    const auto silence = frames(1102, 0, 0);
    for (int reading = 1; reading <= 300; ++reading) {
        meter.Feed(silence.data(), int(silence.size()));
        // After the full-scale reading of 0, the n-th silent block reads n until the 255 floor is
        // reached; running to 300 checks that the value stays there.
        const double expected = std::min(reading, 255);
        ASSERT_EQ(levels(meter).first, expected) << "reading " << reading;
    }
}

TEST(VUMeter, ShortBlocksCarryTheCountButNotThePeaks)
{
    TVUMeter meter;
    meter.Reset();
    const auto loud = frames(551, 32767, 32767);
    meter.Feed(loud.data(), int(loud.size()));
    // 551 frames is half of the 1102 a reading needs.
    EXPECT_EQ(levels(meter).first, -255.0) << "half a period gives no reading";
    const auto quieter = frames(551, 3277, 3277);
    meter.Feed(quieter.data(), int(quieter.size()));
    // The second 551 frames complete the reading, but its peak is 3277 from the second block,
    // about a tenth of full scale and so 20 dB down; the 32767 of the first block is not counted.
    EXPECT_EQ(levels(meter), std::make_pair(20.0, 20.0)) << "peaks of the second block only";
}

TEST(VUMeter, LongerDelayReadsAnOlderEntry)
{
    TVUMeter meter;
    // Set before Reset, which then gives a ring of 4 entries for 100 ms.
    meter.Delay = 100;
    meter.Reset();
    ASSERT_EQ(meter.ringLength(), 4);
    const std::int16_t amplitudes[] = {32767, 16384, 8192, 4096, 2048};
    // Each amplitude is half the previous one, 6 dB lower.
    for (std::int16_t a : amplitudes) {
        const auto block = frames(1102, a, a);
        meter.Feed(block.data(), int(block.size()));
    }
    // Each quieter block only lets the level fall 1 dB: readings 0, 1, 2, 3, 4.
    EXPECT_EQ(levels(meter).first, 2.0) << "RingLength - 2 readings before the newest";
}

// The input and expected output of one dButils conversion.
struct DbCase
{
    double input;
    double expected;
};

TEST(VUMeter, FollowersAreToldOncePer33MsOfAudioUntilTheirHandleGoes)
{
    TVUMeter meter;
    meter.Reset();
    int told = 0;
    // The callback keeps being called only while the returned handle is held.
    std::shared_ptr<void> following = meter.Follow([&] { ++told; });
    // 33 ms of 44.1 kHz stereo is 1455 frames, fed in pieces of 500.
    const auto block = frames(500, 100, 100);
    // Cumulative frames are 500, 1000, 1500, 2000, 2500 and 3000; the first call comes at 1500,
    // past 1455, and the second at 3000, past 2910.
    const int expected[] = {0, 0, 1, 1, 1, 2};
    for (int want : expected) {
        meter.Feed(block.data(), int(block.size()));
        EXPECT_EQ(told, want);
    }
    // One long block tells once, not once per 33 ms in it.
    const auto second = frames(44100, 100, 100);
    // 44100 frames is one second of audio, about 30 periods, yet told only goes from 2 to 3.
    meter.Feed(second.data(), int(second.size()));
    EXPECT_EQ(told, 3);
    // Releasing the handle ends the following.
    following.reset();
    meter.Feed(second.data(), int(second.size()));
    EXPECT_EQ(told, 3) << "no longer followed";
}

TEST(VUMeter, AHandleMayOutliveItsMeterAndEndItsFollowingFromTheRefresh)
{
    std::shared_ptr<void> other;
    {
        TVUMeter meter;
        meter.Reset();
        int told = 0;
        std::shared_ptr<void> self;
        // The callback resets its own handle while Feed is calling it, so the second Feed leaves
        // told at 1.
        self = meter.Follow([&] {
            ++told;
            self.reset();
        });
        // other is declared outside the block, so this handle outlives the meter that is destroyed
        // at the closing brace and is released only afterwards.
        other = meter.Follow([] {});
        const auto second = frames(44100, 100, 100);
        meter.Feed(second.data(), int(second.size()));
        meter.Feed(second.data(), int(second.size()));
        EXPECT_EQ(told, 1);
    }
    other.reset();
}

TEST(dButils, Conversions)
{
    // AmplitudeToDB takes 32768 as 0 dB and works on the magnitude; 0 gives a finite -290.31
    // rather than minus infinity.
    const DbCase toDb[] = {{32768, 0}, {16384, -6.0206}, {3276.8, -20}, {0, -290.31}, {-32768, 0}};
    for (const DbCase& c : toDb)
        EXPECT_NEAR(AmplitudeToDB(c.input), c.expected, 0.01) << c.input;
    // A percentage of 10^(dB/20): -6 gives 50.12, and +20 gives the same 10 as -20.
    const DbCase toPercent[] = {{0, 100}, {-6, 50.12}, {-20, 10}, {20, 10}};
    for (const DbCase& c : toPercent)
        EXPECT_NEAR(DBToPercent(c.input), c.expected, 0.01) << c.input;
    EXPECT_EQ(MsToBytes(DefaultPCMFormat, 25), 4408);
    // 50 ms is exactly 2205 frames, or 8820 bytes, so no rounding is involved.
    EXPECT_EQ(MsToBytes(DefaultPCMFormat, 50), 8820);
    EXPECT_EQ(MsToBytes({8000, 16, 1}, 0.0625), 0) << "half a frame rounds to even";
    EXPECT_EQ(MsToBytes({8000, 16, 1}, 0.1875), 4) << "one and a half frames round to two";
}

} // namespace
} // namespace kelvo
