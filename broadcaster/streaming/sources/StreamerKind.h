#pragma once

namespace kelvo {

// The streamers an encoder can be given: a server's source client, or the
// streamer without a server.
enum class StreamerKind
{
    Icecast,
    Shoutcast,
    Live365,
    Null
};

} // namespace kelvo
