#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace kelvo {

// The media types of a stream, by their GUID texts in the profile XML.
enum class WmMediaKind
{
    Audio,
    Script,
    Video,
    Other
};

QString wmMajorTypeGuid(WmMediaKind kind); // "{73647561-0000-0010-8000-00AA00389B71}" for audio
WmMediaKind wmMediaKindOf(const QString& majorTypeGuid); // case does not matter
// The audio subtype of a wave format tag: "{00000161-0000-0010-8000-00AA00389B71}" for 0x161.
QString wmAudioSubtypeGuid(std::uint16_t formatTag);
QString wmNullGuid(); // "{00000000-0000-0000-0000-000000000000}"

// The 18-byte wave format record plus its codec-specific bytes.
struct WmWaveFormat
{
    std::uint16_t formatTag = 0; // 1 = PCM, 0x161 = WMA 2, 0x160 = WMA 1
    std::uint16_t channels = 0;
    std::uint32_t samplesPerSec = 0;
    std::uint32_t avgBytesPerSec = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 0;
    QByteArray codecData; // cbSize bytes after the record

    bool operator==(const WmWaveFormat&) const = default;
};

// One stream of a profile (the runtime's stream configuration).
struct WmStreamConfig
{
    WmMediaKind kind = WmMediaKind::Audio;
    QString majorType; // GUID text, kept as read
    QString subType;   // GUID text; for audio the format tag's GUID
    std::uint16_t streamNumber = 0;
    QString streamName;
    QString connectionName;
    std::uint32_t bitrate = 0;      // bit/s
    std::uint32_t bufferWindow = 0; // ms
    bool fixedSizeSamples = true;
    bool temporalCompression = false;
    std::uint32_t sampleSize = 0;
    WmWaveFormat wave; // audio only

    bool operator==(const WmStreamConfig&) const = default;
};

struct WmMutualExclusion
{
    QString type; // GUID text; bitrate exclusion {D6E22A01-35DA-11D1-9034-00A0C90349BE}
    std::vector<std::uint16_t> streamNumbers;

    bool operator==(const WmMutualExclusion&) const = default;
};

inline constexpr std::uint32_t kWmProfileVersion7 = 0x00070000;
inline const char* const kWmBitrateExclusion = "{D6E22A01-35DA-11D1-9034-00A0C90349BE}";

// A profile: what to encode, stream by stream. Shared, as the runtime's
// profile objects are, between a settings row and the writer.
struct WmProfile
{
    std::uint32_t version = kWmProfileVersion7;
    QString name;
    QString description;
    std::vector<WmStreamConfig> streams;
    std::vector<WmMutualExclusion> exclusions;

    bool operator==(const WmProfile&) const = default;
};
using WmProfilePtr = std::shared_ptr<WmProfile>;

} // namespace kelvo
