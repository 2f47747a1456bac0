/*
 * Saves and loads the five fields of a TMP3ProConfig under fixed keys, and names the channel modes
 * and modes for display. On load, each key's lowest and highest value goes to KeptNumbers::read.
 * The overloads without a KeptNumbers use a fresh one, so nothing is carried from one call to the
 * next.
 */
#include "broadcaster/engine/mp3/Mp3ProUtils.h"

#include "broadcaster/model/IConfigDoc.h"

namespace kelvo {

namespace {

// What the driver's formats offer: MPEG Layer III rates and bit rates,
// channel modes Mono to Dual Mono, mp3PRO or MP3, constant bit rate.
struct Offered
{
    // The settings key the field is stored under.
    const char* key;
    // Lowest and highest value handed to KeptNumbers::read for this key.
    std::int64_t least;
    std::int64_t most;
};
constexpr Offered kSampleRate{"sampleRate", 8000, 48000};
constexpr Offered kChannelMode{"channelMode", 1, 4};
constexpr Offered kMode{"mp3PROmode", 1, 2};
constexpr Offered kBitRate{"bitRate", 8000, 320000};
// A range of 0 to 0 allows only constant bit rate.
constexpr Offered kVbrMode{"vbrMode", 0, 0};

template <typename T>
void readOffered(IConfigDoc& section, KeptNumbers& kept, const Offered& o, T& field)
{
    // The field's current value is passed as the default, and the result is cast back to the
    // field's own type.
    field = T(kept.read(section, QLatin1String(o.key), field, o.least, o.most));
}

} // namespace

void SaveMP3ProConfig(IConfigDoc& section, const TMP3ProConfig& config, const KeptNumbers& kept)
{
    // The keys are the ones LoadMP3ProConfig reads, so a saved section loads back into the same
    // fields.
    kept.write(section, QLatin1String(kSampleRate.key), config.SampleRate);
    kept.write(section, QLatin1String(kChannelMode.key), config.ChannelMode);
    kept.write(section, QLatin1String(kMode.key), config.MP3PROMode);
    kept.write(section, QLatin1String(kBitRate.key), config.BitRate);
    kept.write(section, QLatin1String(kVbrMode.key), config.VBRMode);
}

void LoadMP3ProConfig(IConfigDoc& section, TMP3ProConfig& config, KeptNumbers& kept)
{
    readOffered(section, kept, kSampleRate, config.SampleRate);
    readOffered(section, kept, kChannelMode, config.ChannelMode);
    readOffered(section, kept, kMode, config.MP3PROMode);
    readOffered(section, kept, kBitRate, config.BitRate);
    readOffered(section, kept, kVbrMode, config.VBRMode);
}

void SaveMP3ProConfig(IConfigDoc& section, const TMP3ProConfig& config)
{
    // A temporary, empty KeptNumbers is used for this one save.
    SaveMP3ProConfig(section, config, KeptNumbers());
}

void LoadMP3ProConfig(IConfigDoc& section, TMP3ProConfig& config)
{
    // Whatever this KeptNumbers collects is dropped on return.
    KeptNumbers unused;
    LoadMP3ProConfig(section, config, unused);
}

QString MP3ProChannelModeName(int mode)
{
    // Cases 1 to 4 match the kChannelMode range. Anything else, 0 included, is "Undefined".
    switch (mode) {
    case 1:
        return QStringLiteral("Mono");
    case 2:
        return QStringLiteral("Stereo");
    case 3:
        return QStringLiteral("LC Stereo");
    case 4:
        return QStringLiteral("Dual Mono");
    default:
        return QStringLiteral("Undefined");
    }
}

QString MP3ProModeName(int mode)
{
    // Cases 1 and 2 match the kMode range.
    switch (mode) {
    case 1:
        return QStringLiteral("mp3PRO");
    case 2:
        return QStringLiteral("MP3");
    default:
        return QStringLiteral("Undefined");
    }
}

} // namespace kelvo
