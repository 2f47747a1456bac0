#include "broadcaster/engine/mp3/Mp3ProUtils.h"

#include "broadcaster/model/IConfigDoc.h"

namespace kelvo {

void SaveMP3ProConfig(IConfigDoc& section, const TMP3ProConfig& config)
{
    section.WriteInteger(QStringLiteral("sampleRate"), config.SampleRate);
    section.WriteInteger(QStringLiteral("channelMode"), config.ChannelMode);
    section.WriteInteger(QStringLiteral("mp3PROmode"), config.MP3PROMode);
    section.WriteInteger(QStringLiteral("bitRate"), config.BitRate);
    section.WriteInteger(QStringLiteral("vbrMode"), config.VBRMode);
}

void LoadMP3ProConfig(IConfigDoc& section, TMP3ProConfig& config)
{
    config.SampleRate =
        std::uint32_t(section.ReadInteger(QStringLiteral("sampleRate"), config.SampleRate));
    config.ChannelMode =
        std::int32_t(section.ReadInteger(QStringLiteral("channelMode"), config.ChannelMode));
    config.MP3PROMode =
        std::int32_t(section.ReadInteger(QStringLiteral("mp3PROmode"), config.MP3PROMode));
    config.BitRate = std::uint32_t(section.ReadInteger(QStringLiteral("bitRate"), config.BitRate));
    config.VBRMode = std::uint32_t(section.ReadInteger(QStringLiteral("vbrMode"), config.VBRMode));
}

QString MP3ProChannelModeName(int mode)
{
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
