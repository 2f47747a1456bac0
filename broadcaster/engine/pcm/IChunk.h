#pragma once

#include <cstdint>
#include <memory>

namespace kelvo {

// A fixed-size memory block that is written once and read once; a buffer
// hands it to readers only when it is complete.
class IChunk
{
public:
    virtual ~IChunk() = default;
    virtual std::uint8_t* GetData() = 0;
    virtual std::int32_t GetSize() const = 0;
    // Throws kelvo::Error when NewSize exceeds the capacity.
    virtual void SetSize(std::int32_t NewSize) = 0;
    virtual std::int32_t GetCapacity() const = 0;
    virtual bool GetComplete() const = 0;
    virtual void SetComplete(bool Value) = 0;
    virtual std::int32_t GetPosition() const = 0;
    virtual std::int32_t GetAvailable() const = 0;
    // A write that fills the chunk (or finds it full) completes it.
    virtual std::int32_t Write(const void* Source, std::int32_t Count) = 0;
    virtual std::int32_t Read(void* Dest, std::int32_t Count) = 0;
    virtual bool IsAllRead() const = 0;
};

using IChunkPtr = std::shared_ptr<IChunk>;

} // namespace kelvo
