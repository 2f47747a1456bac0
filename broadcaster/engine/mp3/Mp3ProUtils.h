#pragma once

#include "broadcaster/model/KeptNumbers.h"
#include "platform/mp3driver/Mp3DriverApi.h"

#include <QString>

namespace kelvo {

class IConfigDoc;

// The format the settings offer first: 44100 Hz, stereo, mp3PRO, 64 kb/s, CBR.
inline constexpr TMP3ProConfig kDefaultMP3ProConfig{44100, 2, 1, 64000, 0};

void SaveMP3ProConfig(IConfigDoc& section, const TMP3ProConfig& config);
void LoadMP3ProConfig(IConfigDoc& section, TMP3ProConfig& config);
// The same for the converter, which keeps a stored value outside what the
// driver's formats offer.
void SaveMP3ProConfig(IConfigDoc& section, const TMP3ProConfig& config, const KeptNumbers& kept);
void LoadMP3ProConfig(IConfigDoc& section, TMP3ProConfig& config, KeptNumbers& kept);
QString MP3ProChannelModeName(int mode);
QString MP3ProModeName(int mode);

} // namespace kelvo
