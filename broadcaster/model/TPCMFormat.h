#pragma once

#include <cstdint>

namespace kelvo {

// The engine's PCM format record: rate, sample width and channel count.
struct TPCMFormat
{
    std::int32_t SampleRate = 0;
    std::int32_t BitsPerSample = 0;
    std::int32_t Channels = 0;

    // Bytes of one frame (one sample of every channel).
    std::int32_t frameBytes() const { return Channels * (BitsPerSample / 8); }
    std::int32_t bytesPerSecond() const { return SampleRate * frameBytes(); }
};

// What the capture pipeline delivers.
inline constexpr TPCMFormat DefaultPCMFormat{44100, 16, 2};

inline bool SamePCMFormat(const TPCMFormat& a, const TPCMFormat& b)
{
    return a.SampleRate == b.SampleRate && a.BitsPerSample == b.BitsPerSample &&
           a.Channels == b.Channels;
}

} // namespace kelvo
