#pragma once

#include "broadcaster/streaming/sources/IStreamerFactory.h"

namespace kelvo {

// Offered by an encoder of a plug-in library that sends through a streamer:
// the encoder list hands it the program's streamer factory before the
// encoder loads its settings, as the program's own encoders are handed it
// when they are made.
class IStreamerConsumer
{
public:
    virtual ~IStreamerConsumer() = default;
    // The factory outlives every encoder of the list.
    virtual void SetStreamerFactory(IStreamerFactory& factory) = 0;
};

} // namespace kelvo
