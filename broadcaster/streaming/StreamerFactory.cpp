/*
 * Builds a new streamer of the requested kind over the factory's clock, and gives Icecast
 * streamers the shared HTTP worker as well; the caller owns the result.
 */
#include "broadcaster/streaming/StreamerFactory.h"

#include "broadcaster/streaming/NullStreamer.h"
#include "broadcaster/streaming/TStreamer_Icecast.h"
#include "platform/core/Error.h"

namespace kelvo {

StreamerFactory::StreamerFactory(Clock& clock, HttpWorker& http) : m_clock(clock), m_http(http) {}

std::unique_ptr<Streamer> StreamerFactory::Create(StreamerKind kind)
{
    switch (kind) {
    case StreamerKind::Icecast:
        return std::make_unique<TStreamer_Icecast>(m_clock, m_http);
    case StreamerKind::Null:
        return std::make_unique<NullStreamer>(m_clock);
    }
    // Reached only for a value outside the listed kinds, such as one cast from an integer.
    throw Error(QStringLiteral("Streamer: Unknown streamer kind %1").arg(static_cast<int>(kind)));
}

} // namespace kelvo
