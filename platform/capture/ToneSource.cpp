#include "platform/capture/ToneSource.h"

#include "platform/core/Error.h"

#include <cmath>
#include <cstring>
#include <numbers>

namespace kelvo {

namespace {

// Half of the 16-bit full scale of 32768.
constexpr double kAmplitude = 16384;

} // namespace

ToneSource::ToneSource(Clock& clock, double leftHz, double rightHz)
    : PacedSource(clock), m_leftHz(leftHz), m_rightHz(rightHz)
{
}

void ToneSource::prepare(const CaptureSettings& settings)
{
    if (settings.format.bitsPerSample != 16)
        throw Error(QStringLiteral("Sound capture: The tone source records 16-bit PCM only"));
    m_format = settings.format;
    m_frame = 0;
}

void ToneSource::fill(QByteArray& block)
{
    const int channels = m_format.channels;
    // An 8820-byte block of 4-byte frames holds 2205 frames.
    const int frames = int(block.size()) / m_format.frameBytes();
    auto* out = reinterpret_cast<std::uint8_t*>(block.data());
    std::memset(out, 0, block.size());
    // m_frame keeps counting across blocks, so each block picks up the phase where the last one
    // stopped.
    for (int i = 0; i < frames; ++i, ++m_frame) {
        const double t = double(m_frame) / m_format.sampleRate;
        for (int c = 0; c < channels; ++c) {
            const double hz = c % 2 == 0 ? m_leftHz : m_rightHz;
            const auto sample = static_cast<std::int16_t>(
                std::lround(kAmplitude * std::sin(2 * std::numbers::pi * hz * t)));
            std::memcpy(out + (i * channels + c) * 2, &sample, 2);
        }
    }
}

} // namespace kelvo
