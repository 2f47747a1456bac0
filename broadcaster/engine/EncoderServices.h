#pragma once

#include "broadcaster/engine/EncoderTimers.h"
#include "platform/core/Clock.h"

#include <QString>

namespace kelvo {

class HttpWorker;
class OggSerialNumbers;

// What the built-in encoders need of the program.
struct EncoderServices
{
    Clock& clock;
    HttpWorker& http;
    OggSerialNumbers& serials;
    EncoderTimers& timers;
    QString programFolder;
    QString archiveFolder;
};

} // namespace kelvo
