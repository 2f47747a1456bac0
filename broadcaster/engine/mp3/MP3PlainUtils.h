#pragma once

#include "broadcaster/model/KeptNumbers.h"

#include <QList>
#include <QString>
#include <cstdint>

namespace kelvo {

class IConfigDoc;

// An output format of the plain MP3 driver.
struct TMP3Format
{
    std::int32_t BitRate = 0;    // bit/s
    std::int32_t SampleRate = 0; // Hz
    std::uint8_t Channels = 0;
};

inline bool operator==(const TMP3Format& a, const TMP3Format& b)
{
    return a.BitRate == b.BitRate && a.SampleRate == b.SampleRate && a.Channels == b.Channels;
}

QString MP3ErrorText(int code);
QString ChannelsToText(int channels);
// "64kb/s, 44.1kHz, Stereo"
QString MP3FormatToText(const TMP3Format& format);
// The formats the driver supports: mono, then stereo; bit rates ascending,
// and for each the sample rates ascending.
const QList<TMP3Format>& GetMP3Formats();
void SaveMP3Format(IConfigDoc& section, const TMP3Format& format);
void LoadMP3Format(IConfigDoc& section, TMP3Format& format);
// The same for the converter, which keeps a stored value no field can hold.
void SaveMP3Format(IConfigDoc& section, const TMP3Format& format, const KeptNumbers& kept);
void LoadMP3Format(IConfigDoc& section, TMP3Format& format, KeptNumbers& kept);

} // namespace kelvo
