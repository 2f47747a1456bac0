#pragma once

#include "platform/mp3driver/Mp3DriverApi.h"

#include <QList>
#include <QString>

namespace kelvo {

// The mp3PRO-mode output formats the mp3PRO driver offers for 44100 Hz
// stereo input, in the driver's order. Throws kelvo::Error "Unable to open
// MP3 Pro driver" when the driver cannot be loaded.
QList<TMP3ProConfig> GetMP3ProFormats(const QString& programFolder);

} // namespace kelvo
