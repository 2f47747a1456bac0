#pragma once

#include <QByteArray>
#include <cstdint>

namespace kelvo {

// An output of the writer. The writer calls these on the thread that writes
// (the main thread); a sink that talks to the network hands the bytes to a
// thread of its own and never blocks here.
class IWmWriterSink
{
public:
    virtual ~IWmWriterSink() = default;
    // The ASF header object of a new writing session, complete, with the
    // data object's header after it (file length fields 0 for live use).
    virtual void OnHeader(const QByteArray& header) = 0;
    // One fixed-size data packet and its send time in milliseconds.
    virtual void OnDataUnit(const QByteArray& packet, std::uint32_t sendTimeMs) = 0;
    virtual void OnEndWriting() = 0;
};

} // namespace kelvo
