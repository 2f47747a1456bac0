#pragma once

#include "platform/winmedia/WmProfile.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace kelvo {

// One encoded block of an audio stream; times in 100 ns from the stream's
// first input sample (the encoder's delay makes the first ones negative).
struct WmaPacket
{
    QByteArray data;
    std::int64_t time = 0;
    std::int64_t duration = 0;
};

// One audio stream of a profile: 16-bit interleaved PCM of any rate and
// channel count, through one continuous resampler to the stream's rate and
// channels, encoded by libavcodec's WMA encoder at the stream's bitrate.
class WmaStreamEncoder
{
public:
    // Opens the encoder and checks that it makes exactly the profile's wave
    // format. Throws WmFailure (kCodecUnavailable) naming the format otherwise.
    explicit WmaStreamEncoder(const WmStreamConfig& stream);
    ~WmaStreamEncoder();
    WmaStreamEncoder(const WmaStreamEncoder&) = delete;
    WmaStreamEncoder& operator=(const WmaStreamEncoder&) = delete;

    // The wave format libavcodec makes for these parameters (block align and
    // codec data included). Throws WmFailure (kCodecUnavailable).
    static WmWaveFormat formatFor(std::uint16_t formatTag, std::uint32_t sampleRate,
                                  std::uint16_t channels, std::uint32_t bitrate);
    // "WMA 2, 44.1 kHz, stereo, 64 kbit/s"
    static QString describe(std::uint16_t formatTag, std::uint32_t sampleRate,
                            std::uint16_t channels, std::uint32_t bitrate);

    // The PCM that write() receives; only before the first write.
    void setInputFormat(std::uint32_t sampleRate, std::uint16_t channels);
    // Whole sample frames of the input format; a partial frame waits for
    // the next call.
    void write(const char* pcm, qsizetype bytes);
    // Pads the last frame with silence and drains the encoder.
    void finish();
    std::vector<WmaPacket> takePackets();

    const WmWaveFormat& waveFormat() const;
    std::uint16_t streamNumber() const;
    // The time of the input received so far, in 100 ns.
    std::int64_t inputDuration() const;

private:
    struct Codec;
    std::unique_ptr<Codec> m_codec;
};

} // namespace kelvo
