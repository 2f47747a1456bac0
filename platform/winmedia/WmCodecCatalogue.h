#pragma once

#include "platform/winmedia/WmProfile.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace kelvo {

// One format a codec can make, learnt from the encoder itself.
struct WmCodecFormat
{
    std::uint32_t bitrate = 0; // bit/s
    WmWaveFormat wave;         // block size and codec data as the encoder reports them
    QString description;       // "64 kbps, 44 kHz, stereo CBR"
};

struct WmCodec
{
    QString name;        // "Windows Media Audio 2"
    QString encoderName; // the libavcodec encoder, "wmav2"
    std::uint16_t formatTag = 0;
    std::vector<WmCodecFormat> formats; // highest bitrate first
};

// What the catalogue asks the encoders for.
struct WmCodecCandidate
{
    const char* encoderName;
    const char* name;
    std::uint16_t formatTag;
};
struct WmFormatCandidate
{
    std::uint32_t bitrate; // bit/s
    std::uint32_t samplesPerSec;
    std::uint16_t channels;
};

// The audio codecs libavcodec can encode here and their formats: every
// candidate format is opened once with the encoder, and only those it
// accepts are listed. Built once per process on first use, then shared and
// never changed.
class WmCodecCatalogue
{
public:
    static std::shared_ptr<const WmCodecCatalogue> shared();

    // Codecs whose encoder is missing are left out; a codec that can make
    // none of the formats is kept with no formats.
    WmCodecCatalogue(const std::vector<WmCodecCandidate>& codecs,
                     const std::vector<WmFormatCandidate>& formats);

    static std::vector<WmCodecCandidate> standardCodecs(); // wmav2, then wmav1
    static std::vector<WmFormatCandidate> standardFormats();

    const std::vector<WmCodec>& codecs() const { return m_codecs; }
    // The format as a stream configuration (stream number 0, no names).
    WmStreamConfig streamConfig(int codec, int format) const;
    // Indices of the format with exactly these values, or false.
    bool find(std::uint16_t formatTag, std::uint32_t bitrate, std::uint32_t samplesPerSec,
              std::uint16_t channels, int& codec, int& format) const;

    static QString describe(std::uint32_t bitrate, std::uint32_t samplesPerSec,
                            std::uint16_t channels);

private:
    std::vector<WmCodec> m_codecs;
};

// The buffer window a new stream of a codec format starts with, in ms.
inline constexpr std::uint32_t kWmDefaultBufferWindow = 3000;

} // namespace kelvo
