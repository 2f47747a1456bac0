#pragma once

#include "broadcaster/streaming/Streamer.h"

namespace kelvo {

// The streamer of an encoder without a server: connected at once, it only
// counts what it is given (the encoder archives the stream to files).
class NullStreamer final : public Streamer
{
public:
    using Streamer::Streamer;
    ~NullStreamer() override { disconnect(); }

    void connect() override;
    void disconnect() override;
    void sendData(const char* data, std::int64_t size) override;
};

} // namespace kelvo
