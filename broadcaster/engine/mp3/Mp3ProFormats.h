#pragma once

#include "platform/mp3driver/Mp3DriverApi.h"

#include <QList>
#include <QString>

namespace kelvo {

// The mp3PRO-mode output formats the mp3PRO driver offers for 44100 Hz
// stereo input, in the driver's order. Throws kelvo::Error "Unable to open
// MP3 Pro driver" when the driver cannot be loaded.
QList<TMP3ProConfig> GetMP3ProFormats(const QString& programFolder);

// What the driver makes when asked for that format: the format it puts out,
// whose mode says whether it is mp3PRO or plain MP3. The format asked for
// when the driver does not take it.
TMP3ProConfig ProducedMP3ProFormat(const TMP3ProDriverAPI& api, const TMP3ProConfig& asked);
// The same through the driver in the program's folder, when it loads.
TMP3ProConfig ProducedMP3ProFormat(const QString& programFolder, const TMP3ProConfig& asked);

} // namespace kelvo
