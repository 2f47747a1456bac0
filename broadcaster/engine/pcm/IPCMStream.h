#pragma once

#include "broadcaster/engine/pcm/IBuffer.h"
#include "broadcaster/model/TPCMFormat.h"

#include <cstdint>
#include <memory>

namespace kelvo {

// A PCM queue in one target format; what is written in another format is
// converted on the way in.
class IPCMStream
{
public:
    virtual ~IPCMStream() = default;
    // Null after Close.
    virtual IBufferPtr GetBuffer() = 0;
    virtual TPCMFormat GetFormat() = 0;
    virtual void Open(const TPCMFormat& format) = 0;
    // Drains the converter into the buffer, then lets go of the buffer;
    // a holder of GetBuffer() can still read that tail.
    virtual void Close() = 0;
    // Throws kelvo::Error "PCM Stream not open" unless open.
    virtual void Write(const void* data, std::int32_t size, const TPCMFormat& source) = 0;
    virtual std::int32_t Read(void* dest, std::int32_t size) = 0;
    virtual std::int32_t GetDataSize() = 0;
};

using IPCMStreamPtr = std::shared_ptr<IPCMStream>;

} // namespace kelvo
