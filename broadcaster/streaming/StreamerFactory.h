#pragma once

#include "broadcaster/streaming/IStreamerFactory.h"

namespace kelvo {

class HttpWorker;

// The program's streamers: Icecast source clients, whose title updates go
// through the program's HTTP worker, and the streamer without a server.
class StreamerFactory final : public IStreamerFactory
{
public:
    StreamerFactory(Clock& clock, HttpWorker& http);

    std::unique_ptr<Streamer> Create(StreamerKind kind) override;

private:
    Clock& m_clock;
    HttpWorker& m_http;
};

} // namespace kelvo
