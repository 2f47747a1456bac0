#pragma once

#include "broadcaster/streaming/sources/Streamer.h"
#include "broadcaster/streaming/sources/StreamerKind.h"

#include <memory>

namespace kelvo {

// Makes the streamers of the encoders, so that no encoder builds or names a
// concrete streamer class. Main thread only.
class IStreamerFactory
{
public:
    virtual ~IStreamerFactory() = default;
    // A new streamer of the kind, disconnected and with its defaults.
    // Throws kelvo::Error for a kind the factory does not make.
    virtual std::unique_ptr<Streamer> Create(StreamerKind kind) = 0;
};

} // namespace kelvo
