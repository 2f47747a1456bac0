#pragma once

#include "platform/mp3driver/Mp3DriverApi.h"

#include <QString>

namespace kelvo {

class IConfigDoc;

// The format the settings offer first: 44100 Hz, stereo, mp3PRO, 64 kb/s, CBR.
inline constexpr TMP3ProConfig kDefaultMP3ProConfig{44100, 2, 1, 64000, 0};

void SaveMP3ProConfig(IConfigDoc& section, const TMP3ProConfig& config);
void LoadMP3ProConfig(IConfigDoc& section, TMP3ProConfig& config);
QString MP3ProChannelModeName(int mode);
QString MP3ProModeName(int mode);

} // namespace kelvo
