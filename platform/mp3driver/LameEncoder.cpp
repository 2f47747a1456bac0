/*
 * LameEncoder keeps one LAME handle for constant-bit-rate encoding and stores the sample rate,
 * channel count and bit rate it was opened with, so callers can read them back. The free functions
 * check a Layer III bit rate against the sample rate and map the drivers' three quality steps onto
 * LAME's quality scale; both drivers build on all of this.
 */
#include "platform/mp3driver/LameEncoder.h"

#include <algorithm>
#include <iterator>

namespace kelvo {

namespace {

// Layer III bit rates in kbps. The first table holds the rates allowed at 32 kHz and above, and
// the second the rates allowed at lower sample rates.
constexpr int kMpeg1Rates[] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
constexpr int kMpeg2Rates[] = {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};

} // namespace

LameEncoder::~LameEncoder()
{
    if (m_lame)
        lame_close(m_lame);
}

bool LameEncoder::open(int sampleRate, int channels, int kbps, MPEG_mode mode, int lameQuality)
{
    // open() may be called again to change settings: the old handle is closed first. On any
    // failure m_lame ends up null, so isOpen() is false.
    if (m_lame)
        lame_close(m_lame);
    m_lame = lame_init();
    if (!m_lame)
        return false;
    lame_set_in_samplerate(m_lame, sampleRate);
    lame_set_out_samplerate(m_lame, sampleRate);
    lame_set_num_channels(m_lame, channels);
    // One channel forces MONO whatever mode is passed.
    lame_set_mode(m_lame, channels == 1 ? MONO : mode);
    lame_set_VBR(m_lame, vbr_off);
    lame_set_brate(m_lame, kbps);
    lame_set_quality(m_lame, lameQuality);
    lame_set_bWriteVbrTag(m_lame, 0);
    if (lame_init_params(m_lame) < 0) {
        lame_close(m_lame);
        m_lame = nullptr;
        return false;
    }
    // The rate is read back from LAME after lame_init_params rather than copied from the argument.
    m_sampleRate = lame_get_out_samplerate(m_lame);
    m_channels = channels;
    m_kbps = kbps;
    return true;
}

int LameEncoder::frameSamples() const
{
    // Before open, 1152, the sample count of one MPEG-1 Layer III frame.
    return m_lame ? lame_get_framesize(m_lame) : 1152;
}

int LameEncoder::encode(const float* samples, int frames, std::uint8_t* output, int capacity)
{
    // For mono the same buffer is passed as both the left and the right channel.
    if (m_channels == 1)
        return lame_encode_buffer_ieee_float(m_lame, samples, samples, frames, output, capacity);
    return lame_encode_buffer_interleaved_ieee_float(m_lame, samples, frames, output, capacity);
}

int LameEncoder::encode(const std::int16_t* samples, int frames, std::uint8_t* output, int capacity)
{
    // The cast only fits LAME's non-const parameter type.
    auto* pcm = const_cast<short*>(samples);
    if (m_channels == 1)
        return lame_encode_buffer(m_lame, pcm, pcm, frames, output, capacity);
    return lame_encode_buffer_interleaved(m_lame, pcm, frames, output, capacity);
}

int LameEncoder::flush(std::uint8_t* output, int capacity)
{
    return lame_encode_flush(m_lame, output, capacity);
}

bool isLayer3Bitrate(int sampleRate, int kbps)
{
    // For example, 44100 Hz takes the first table and 22050 Hz the second, so 144 kbps passes only
    // at 22050.
    const bool mpeg1 = sampleRate >= 32000;
    const int* begin = mpeg1 ? std::begin(kMpeg1Rates) : std::begin(kMpeg2Rates);
    const int* end = mpeg1 ? std::end(kMpeg1Rates) : std::end(kMpeg2Rates);
    return std::find(begin, end, kbps) != end;
}

int lameQualityFor(int driverQuality)
{
    // 0 gives 7 (fast), 1 gives 3, and 2 or any other value gives 2.
    switch (driverQuality) {
    case 0:
        return 7;
    case 1:
        return 3;
    default:
        return 2;
    }
}

} // namespace kelvo
