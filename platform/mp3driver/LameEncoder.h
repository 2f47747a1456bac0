#pragma once

#include <cstdint>
#include <lame/lame.h>

namespace kelvo {

// One LAME encoder at a fixed bit rate (CBR), input and output at the same
// sample rate. It writes no Xing/Info frame: the output is a stream, not a
// file that is rewritten at its end.
class LameEncoder
{
public:
    LameEncoder() = default;
    ~LameEncoder();
    LameEncoder(const LameEncoder&) = delete;
    LameEncoder& operator=(const LameEncoder&) = delete;

    // False when LAME refuses the settings.
    bool open(int sampleRate, int channels, int kbps, MPEG_mode mode, int lameQuality);
    bool isOpen() const { return m_lame != nullptr; }
    int sampleRate() const { return m_sampleRate; }
    int channels() const { return m_channels; }
    int kbps() const { return m_kbps; }
    // PCM frames (one value per channel) LAME puts into one MPEG frame.
    int frameSamples() const;
    // The largest output encoding this many frames can produce.
    static int maxOutputBytes(int frames) { return frames + frames / 4 + 7200; }

    // Interleaved input; returns the bytes written or a negative LAME code.
    int encode(const float* samples, int frames, std::uint8_t* output, int capacity);
    int encode(const std::int16_t* samples, int frames, std::uint8_t* output, int capacity);
    // The frames LAME still holds, padded to whole frames; returns the bytes
    // written or a negative LAME code. Encoding ends with it.
    int flush(std::uint8_t* output, int capacity);

private:
    lame_global_flags* m_lame = nullptr;
    int m_sampleRate = 0;
    int m_channels = 0;
    int m_kbps = 0;
};

// Whether an MPEG Layer III stream at this sample rate can carry that bit rate.
bool isLayer3Bitrate(int sampleRate, int kbps);

// LAME's algorithm quality for a driver quality (0 fastest ... 2 best).
int lameQualityFor(int driverQuality);

} // namespace kelvo
