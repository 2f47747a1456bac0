#pragma once

#include "broadcaster/engine/pcm/IChunk.h"

#include <cstdint>
#include <memory>

namespace kelvo {

// A locked first-in-first-out byte queue of chunks. Writing never refuses
// data; the chunk count only feeds the free-space figure. Every operation
// takes the buffer's re-entrant lock; Lock/Unlock group several of them.
class IBuffer
{
public:
    virtual ~IBuffer() = default;
    virtual std::int32_t GetChunkSize() = 0;
    virtual void SetChunkSize(std::int32_t Value) = 0;
    virtual std::int32_t GetChunkCount() = 0;
    virtual void SetChunkCount(std::int32_t Value) = 0;
    // Bytes a Read could return now (complete chunks only).
    virtual std::int32_t GetDataSize() = 0;
    virtual std::int32_t GetFreeSpace() = 0;
    virtual void Write(const void* Source, std::int32_t Count) = 0;
    virtual std::int32_t Read(void* Dest, std::int32_t Count) = 0;
    // Closes the chunk being filled so that its bytes become readable.
    virtual void Flush() = 0;
    virtual bool IsEmpty() = 0;
    virtual void Clear() = 0;
    // Takes the oldest complete chunk out of the queue; null when none.
    virtual IChunkPtr GetChunk() = 0;
    // Queues a filled chunk as the newest; takes the caller's reference
    // unless the chunk is missing or empty.
    virtual void PutChunk(IChunkPtr& Chunk) = 0;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
};

using IBufferPtr = std::shared_ptr<IBuffer>;

} // namespace kelvo
