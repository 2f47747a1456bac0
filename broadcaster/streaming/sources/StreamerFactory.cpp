/*
 * Builds the streamer for a StreamerKind. The three network streamers share the factory's clock,
 * HTTP worker and m_closing, and each gets a default-constructed SocketFactory. The Null kind
 * needs only the clock.
 */
#include "broadcaster/streaming/sources/StreamerFactory.h"

#include "broadcaster/model/ServiceAddresses.h"
#include "broadcaster/streaming/sources/NullStreamer.h"
#include "broadcaster/streaming/sources/TStreamer_Icecast.h"
#include "broadcaster/streaming/sources/TStreamer_Live365.h"
#include "broadcaster/streaming/sources/TStreamer_shoutcast.h"
#include "platform/core/Error.h"

namespace kelvo {

using SocketFactory = NetworkStreamer::SocketFactory;

// An empty Live365 address is replaced by kLive365ApiAddress, so every Live365 streamer made here
// has a service address.
StreamerFactory::StreamerFactory(Clock& clock, HttpWorker& http, QString live365Api)
    : m_clock(clock), m_http(http),
      m_live365Api(live365Api.isEmpty() ? kLive365ApiAddress : std::move(live365Api))
{
}

std::unique_ptr<Streamer> StreamerFactory::Create(StreamerKind kind)
{
    switch (kind) {
    case StreamerKind::Icecast:
        // Each network streamer holds a pointer to the factory's m_closing rather than a copy.
        return std::make_unique<TStreamer_Icecast>(m_clock, m_http, SocketFactory{}, &m_closing);
    case StreamerKind::Shoutcast:
        return std::make_unique<TStreamer_shoutcast>(m_clock, m_http, SocketFactory{}, &m_closing);
    case StreamerKind::Live365:
        return std::make_unique<TStreamer_Live365>(m_clock, m_http, m_live365Api, SocketFactory{},
                                                   &m_closing);
    case StreamerKind::Null:
        return std::make_unique<NullStreamer>(m_clock);
    }
    // Reached only for a value outside the enum; for example, static_cast<StreamerKind>(7) gives
    // "Unknown streamer kind 7".
    throw Error(QStringLiteral("Streamer: Unknown streamer kind %1").arg(static_cast<int>(kind)));
}

} // namespace kelvo
