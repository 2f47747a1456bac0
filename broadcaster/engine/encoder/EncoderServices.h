#pragma once

#include "broadcaster/engine/encoder/EncoderTimers.h"
#include "platform/core/Clock.h"

#include <QString>

namespace kelvo {

class IStreamerFactory;
class OggSerialNumbers;

// What the built-in encoders need of the program.
struct EncoderServices
{
    Clock& clock;
    IStreamerFactory& streamers;
    OggSerialNumbers& serials;
    EncoderTimers& timers;
    QString programFolder;
    QString archiveFolder;
};

} // namespace kelvo
