/*
 * Declares the deque-based IBuffer with chunk recycling and two protected hooks a subclass can
 * override.
 */
#pragma once

#include "broadcaster/engine/pcm/IBuffer.h"

#include <deque>
#include <memory>
#include <mutex>

namespace kelvo {

class TBuffer : public IBuffer
{
public:
    TBuffer(std::int32_t ChunkCount, std::int32_t ChunkSize);

    std::int32_t GetChunkSize() override;
    void SetChunkSize(std::int32_t Value) override;
    std::int32_t GetChunkCount() override;
    void SetChunkCount(std::int32_t Value) override;
    std::int32_t GetDataSize() override;
    std::int32_t GetFreeSpace() override;
    void Write(const void* Source, std::int32_t Count) override;
    std::int32_t Read(void* Dest, std::int32_t Count) override;
    void Flush() override;
    bool IsEmpty() override;
    void Clear() override;
    IChunkPtr GetChunk() override;
    void PutChunk(IChunkPtr& Chunk) override;
    void Lock() override { m_lock.lock(); }
    void Unlock() override { m_lock.unlock(); }

protected:
    // The chunk that Write fills next.
    virtual IChunkPtr NewChunk();
    virtual std::int32_t ReadChunk(IChunk& Chunk, void* Dest, std::int32_t Count);

private:
    void flushLocked();

    // Recursive, so a thread that holds Lock() can still call the locking methods.
    std::recursive_mutex m_lock;
    std::int32_t m_chunkSize;
    std::int32_t m_chunkCount;
    // Oldest first; only the newest entry can be incomplete, and then it is m_current.
    std::deque<IChunkPtr> m_chunks;
    IChunkPtr m_current;
    // The chunk that Read last used up, kept for NewChunk to recycle.
    IChunkPtr m_spare;
};

} // namespace kelvo
