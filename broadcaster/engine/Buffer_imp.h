/*
 * In-memory implementations of IChunk and IBuffer. A TChunk owns a fixed array of Capacity bytes,
 * of which Size hold data and Position marks how far reading has gone. TBuffer keeps a deque of
 * such chunks beside m_current and m_spare, all under one recursive mutex that callers can also
 * hold through Lock and Unlock.
 */
#pragma once

#include "broadcaster/engine/Buffer.h"

#include <deque>
#include <memory>
#include <mutex>

namespace kelvo {

class TChunk : public IChunk
{
public:
    explicit TChunk(std::int32_t Capacity);

    std::uint8_t* GetData() override { return m_data.get(); }
    std::int32_t GetSize() const override { return m_size; }
    void SetSize(std::int32_t NewSize) override;
    std::int32_t GetCapacity() const override { return m_capacity; }
    bool GetComplete() const override { return m_complete; }
    void SetComplete(bool Value) override { m_complete = Value; }
    std::int32_t GetPosition() const override { return m_position; }
    // What is still to read: Size minus Position.
    std::int32_t GetAvailable() const override { return m_size - m_position; }
    std::int32_t Write(const void* Source, std::int32_t Count) override;
    std::int32_t Read(void* Dest, std::int32_t Count) override;
    // Also true for a new or empty chunk, where both are zero.
    bool IsAllRead() const override { return m_position == m_size; }

    // Makes a used chunk new again for reuse.
    void reset();

private:
    // Capacity bytes owned by the chunk; the pointer GetData returns is valid only while the chunk
    // lives.
    std::unique_ptr<std::uint8_t[]> m_data;
    std::int32_t m_capacity;
    std::int32_t m_size = 0;
    std::int32_t m_position = 0;
    bool m_complete = false;
};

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

    // Recursive, so a thread already holding it through Lock may lock it again; each lock needs
    // its own Unlock.
    std::recursive_mutex m_lock;
    std::int32_t m_chunkSize;
    std::int32_t m_chunkCount;
    std::deque<IChunkPtr> m_chunks;
    IChunkPtr m_current;
    IChunkPtr m_spare;
};

} // namespace kelvo
