/*
 * Counts the bytes it is handed instead of sending them anywhere, and puts the count back to zero
 * on every connect and disconnect.
 */
#include "broadcaster/streaming/sources/NullStreamer.h"

namespace kelvo {

void NullStreamer::Connect()
{
    m_bytesSent = 0;
    m_state = kConnected;
}

void NullStreamer::Disconnect()
{
    m_bytesSent = 0;
    m_state = kDisconnected;
}

void NullStreamer::SendData(const char*, std::int64_t size)
{
    // The data pointer is never read; only the size adds to the count.
    m_bytesSent += size;
}

} // namespace kelvo
