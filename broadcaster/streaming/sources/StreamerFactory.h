#pragma once

#include "broadcaster/streaming/sockets/ClosingConnections.h"
#include "broadcaster/streaming/sources/IStreamerFactory.h"

#include <QString>

namespace kelvo {

class HttpWorker;

// The program's streamers: Icecast, Shoutcast and Live365 source clients,
// whose requests go through the program's HTTP worker, and the streamer
// without a server.
class StreamerFactory final : public IStreamerFactory
{
public:
    // live365Api: the Live365 service's address; empty for its own.
    StreamerFactory(Clock& clock, HttpWorker& http, QString live365Api = {});

    std::unique_ptr<Streamer> Create(StreamerKind kind) override;

private:
    // Declared first: its end, after every streamer's, waits for the
    // stopped streams' connections to end.
    ClosingConnections m_closing;
    Clock& m_clock;
    HttpWorker& m_http;
    QString m_live365Api;
};

} // namespace kelvo
