#pragma once

#include "broadcaster/model/TPCMFormat.h"

#include <QString>

namespace kelvo {

// What a source login tells the server about the stream.
struct StreamFormat
{
    int bitrate = 24;
    QString contentType = QStringLiteral("audio/mpeg");
    // A quality-mode encoder reports its quality instead of a bitrate.
    bool vbr = false;
    double quality = 0.0;
    TPCMFormat audio = DefaultPCMFormat;
};

} // namespace kelvo
