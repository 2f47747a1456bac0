/*
 * Connecting or disconnecting zeroes the byte count and sets the state; each send only adds its
 * size to that count.
 */
#include "broadcaster/streaming/NullStreamer.h"

namespace kelvo {

void NullStreamer::connect()
{
    m_bytesSent = 0;
    m_state = kConnected;
}

void NullStreamer::disconnect()
{
    m_bytesSent = 0;
    m_state = kDisconnected;
}

void NullStreamer::sendData(const char*, std::int64_t size)
{
    m_bytesSent += size;
}

} // namespace kelvo
