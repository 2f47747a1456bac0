#pragma once

#include "broadcaster/streaming/sources/Streamer.h"

namespace kelvo {

// The streamer of an encoder without a server: connected at once, it only
// counts what it is given (the encoder archives the stream to files).
class NullStreamer final : public Streamer
{
public:
    using Streamer::Streamer;
    ~NullStreamer() override { Disconnect(); }

    void Connect() override;
    void Disconnect() override;
    void SendData(const char* data, std::int64_t size) override;
    bool hasServer() const override { return false; }
};

} // namespace kelvo
