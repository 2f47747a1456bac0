/*
 * Tests TPCMStream, which stores PCM written in any source format into its buffer in the format
 * given to Open, converting when the two formats differ. The helpers build a 16-bit stereo sine,
 * read a buffer dry after flushing it, and estimate pitch from zero crossings. The tests check
 * pass-through, refusal before Open, resampling across blocks that split frames, a change of
 * source format mid-stream, and reopening after Close.
 */
#include "broadcaster/engine/pcm/TPCMStream.h"
#include "platform/core/Error.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <numbers>
#include <vector>

namespace kelvo {
namespace {

constexpr double kAmplitude = 16000;

// A tone on both channels of 16-bit stereo, a whole number of cycles long.
std::vector<std::uint8_t> stereoTone(double hz, int rate, double seconds)
{
    // The frame count is rounded; for example, 44100 × 0.5 gives 22050 frames of 4 bytes, with the
    // same sample on both channels.
    const int count = int(std::lround(rate * seconds));
    std::vector<std::uint8_t> bytes(count * 4);
    for (int i = 0; i < count; ++i) {
        const auto v =
            std::int16_t(std::lround(kAmplitude * std::sin(2 * std::numbers::pi * hz * i / rate)));
        std::memcpy(&bytes[i * 4], &v, 2);
        std::memcpy(&bytes[i * 4 + 2], &v, 2);
    }
    return bytes;
}

std::vector<std::int16_t> samples(const std::vector<std::uint8_t>& bytes)
{
    std::vector<std::int16_t> out(bytes.size() / 2);
    std::memcpy(out.data(), bytes.data(), out.size() * 2);
    return out;
}

std::vector<std::uint8_t> drain(const IBufferPtr& buffer)
{
    // Flushing first makes a partly filled last chunk readable too.
    buffer->Flush();
    std::vector<std::uint8_t> out(buffer->GetDataSize());
    buffer->Read(out.data(), int(out.size()));
    return out;
}

// Rising zero crossings, interpolated between samples.
double measuredFrequency(const std::vector<std::int16_t>& signal, int rate)
{
    std::vector<double> crossings;
    for (std::size_t i = 1; i < signal.size(); ++i) {
        // Linear interpolation places each crossing between samples: going from -a to b, it lies
        // a/(a+b) of a sample after i-1.
        if (signal[i - 1] < 0 && signal[i] >= 0)
            crossings.push_back(i - 1 + double(-signal[i - 1]) / (signal[i] - signal[i - 1]));
    }
    // Fewer than two crossings give no full cycle to time.
    if (crossings.size() < 2)
        return 0;
    // n crossings span n-1 cycles, so dividing the cycles by the span in seconds gives hertz.
    return (crossings.size() - 1) * rate / (crossings.back() - crossings.front());
}

TEST(PCMStream, SameFormatIsStoredUnchanged)
{
    TPCMStream stream;
    stream.Open(DefaultPCMFormat);
    const auto tone = stereoTone(440, 44100, 0.5);
    stream.Write(tone.data(), int(tone.size()), DefaultPCMFormat);
    IBufferPtr buffer = stream.GetBuffer();
    EXPECT_EQ(drain(buffer), tone);
}

TEST(PCMStream, RefusesUseBeforeOpen)
{
    TPCMStream stream;
    std::uint8_t bytes[4] = {};
    // Unary + turns each captureless lambda into a plain function pointer, so both have one type
    // in the initializer list.
    for (auto call : {+[](TPCMStream&s, std::uint8_t*b) { s.Write(b, 4, DefaultPCMFormat); },
                      +[](TPCMStream&s, std::uint8_t*b) { s.Read(b, 4); }}) {
        try {
            call(stream, bytes);
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(e.text(), "PCM Stream not open");
        }
    }
}

// The stream keeps one converter for its whole opening: cut into blocks of
// any size, even ones that split a frame, the tone comes out at the right
// pitch and length with no step anywhere steeper than the sine itself.
TEST(PCMStream, ResamplesStereoToHalfRateMonoContinuously)
{
    const TPCMFormat target{22050, 16, 1};
    TPCMStream stream;
    stream.Open(target);
    const auto tone = stereoTone(1000, 44100, 2.0);
    // Odd sizes such as 8821, 1001, 3 and 17 cut frames apart, so the stream has to carry partial
    // frames between writes.
    const int cuts[] = {8820, 8821, 8819, 1001, 3, 4410, 8192, 17};
    std::size_t at = 0;
    for (int n = 0; at < tone.size(); ++n) {
        const int size = int(std::min<std::size_t>(cuts[n % std::size(cuts)], tone.size() - at));
        stream.Write(tone.data() + at, size, DefaultPCMFormat);
        at += size;
    }
    IBufferPtr buffer = stream.GetBuffer();
    // The buffer pointer taken before Close still holds the output after the stream stops
    // returning it.
    stream.Close();
    EXPECT_FALSE(stream.GetBuffer());
    const std::vector<std::int16_t> out = samples(drain(buffer));

    // Two seconds of 22050 Hz mono is 44100 samples, allowed to be off by 0.1%.
    EXPECT_NEAR(double(out.size()), 44100.0, 44100 * 0.001);
    EXPECT_NEAR(measuredFrequency(out, 22050), 1000.0, 5.0);

    int peak = 0;
    int steepest = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        peak = std::max(peak, std::abs(int(out[i])));
        if (i > 0)
            steepest = std::max(steepest, std::abs(out[i] - out[i - 1]));
    }
    EXPECT_NEAR(peak, kAmplitude, kAmplitude * 0.01) << "the tone keeps its level";
    // A sine of amplitude A and frequency f changes by at most A·2πf/rate per sample, here about
    // 16000 × 6283 / 22050 ≈ 4559, so a click or gap between blocks would exceed this.
    const double slope = kAmplitude * 2 * std::numbers::pi * 1000 / 22050;
    EXPECT_LE(steepest, slope);
}

TEST(PCMStream, TinyBlockMayProduceNothingYet)
{
    TPCMStream stream;
    stream.Open({22050, 16, 1});
    const auto tone = stereoTone(1000, 44100, 0.001);
    // Four bytes are one stereo frame, which at half the rate makes at most one 2-byte mono
    // sample.
    stream.Write(tone.data(), 4, DefaultPCMFormat);
    IBufferPtr buffer = stream.GetBuffer();
    buffer->Flush();
    EXPECT_LE(buffer->GetDataSize(), 2);
}

TEST(PCMStream, ChangeOfSourceFormatDrainsTheOldConversion)
{
    TPCMStream stream;
    stream.Open({22050, 16, 1});
    const auto first = stereoTone(1000, 44100, 0.5);
    stream.Write(first.data(), int(first.size()), DefaultPCMFormat);
    const auto second = stereoTone(1000, 48000, 0.5);
    // Half a second at each source rate converts to half a second at 22050 Hz mono, about 44100
    // bytes in all, with 0.2% tolerance.
    stream.Write(second.data(), int(second.size()), {48000, 16, 2});
    IBufferPtr buffer = stream.GetBuffer();
    stream.Close();
    EXPECT_NEAR(double(drain(buffer).size()), 22050.0 * 2, 22050 * 2 * 0.002);
}

TEST(PCMStream, ReopenedStreamHasABufferAgain)
{
    TPCMStream stream;
    stream.Open(DefaultPCMFormat);
    stream.Close();
    stream.Open(DefaultPCMFormat);
    ASSERT_TRUE(stream.GetBuffer());
    const auto tone = stereoTone(440, 44100, 0.1);
    stream.Write(tone.data(), int(tone.size()), DefaultPCMFormat);
    EXPECT_GT(stream.GetDataSize(), 0);
}

} // namespace
} // namespace kelvo
