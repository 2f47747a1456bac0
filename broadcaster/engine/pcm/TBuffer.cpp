/*
 * Implements the chunk queue behind IBuffer under one recursive mutex. Write fills the newest
 * chunk, m_current, and appends fresh ones from NewChunk as each fills. Read and GetChunk take
 * only complete chunks from the front. Flush and PutChunk close the partly filled chunk so its
 * bytes become readable in order. Chunks that Read empties are kept in m_spare, and NewChunk
 * reuses them.
 */
#include "broadcaster/engine/pcm/TBuffer.h"

#include "broadcaster/engine/pcm/TChunk.h"
#include "platform/core/Error.h"

#include <algorithm>
#include <cstring>

namespace kelvo {

TBuffer::TBuffer(std::int32_t ChunkCount, std::int32_t ChunkSize)
    : m_chunkSize(ChunkSize), m_chunkCount(ChunkCount)
{
}

std::int32_t TBuffer::GetChunkSize()
{
    std::lock_guard lock(m_lock);
    return m_chunkSize;
}

void TBuffer::SetChunkSize(std::int32_t Value)
{
    std::lock_guard lock(m_lock);
    m_chunkSize = Value;
}

std::int32_t TBuffer::GetChunkCount()
{
    std::lock_guard lock(m_lock);
    return m_chunkCount;
}

void TBuffer::SetChunkCount(std::int32_t Value)
{
    std::lock_guard lock(m_lock);
    m_chunkCount = Value;
}

std::int32_t TBuffer::GetDataSize()
{
    std::lock_guard lock(m_lock);
    std::int32_t total = 0;
    for (const IChunkPtr& chunk : m_chunks) {
        if (chunk->GetComplete())
            total += chunk->GetAvailable();
    }
    return total;
}

std::int32_t TBuffer::GetFreeSpace()
{
    std::lock_guard lock(m_lock);
    std::int32_t free = 0;
    if (m_current && !m_current->GetComplete())
        free = m_current->GetCapacity() - m_current->GetSize();
    // Room left in the chunk being filled plus one ChunkSize for each chunk short of ChunkCount; a
    // queue longer than ChunkCount reports 0. E.g. count 5, size 8192, two queued with 1000 bytes
    // in the current one: 7192 + 3 * 8192 = 31768.
    const auto missing = static_cast<std::int64_t>(m_chunkCount) - std::int64_t(m_chunks.size());
    if (missing < 0)
        return 0;
    return free + static_cast<std::int32_t>(m_chunkSize * missing);
}

void TBuffer::Write(const void* Source, std::int32_t Count)
{
    if (Count <= 0)
        return;
    std::lock_guard lock(m_lock);
    auto source = static_cast<const std::uint8_t*>(Source);
    for (;;) {
        // A started chunk joins the queue at once, so the newest entry is the one being filled;
        // readers stop at it until it completes.
        if (!m_current || m_current->GetComplete()) {
            m_current = NewChunk();
            m_chunks.push_back(m_current);
        }
        const std::int32_t written = m_current->Write(source, Count);
        // A filled chunk is complete and already queued; dropping m_current makes the next pass
        // start another.
        if (m_current->GetComplete())
            m_current.reset();
        // E.g. size 8192 with 8000 used and Count 500: 192 bytes fill the chunk, and the loop
        // continues with 308 in a new one.
        if (written == Count)
            return;
        source += written;
        Count -= written;
    }
}

std::int32_t TBuffer::Read(void* Dest, std::int32_t Count)
{
    if (Count <= 0)
        return 0;
    std::lock_guard lock(m_lock);
    auto dest = static_cast<std::uint8_t*>(Dest);
    std::int32_t total = 0;
    while (!m_chunks.empty() && total < Count) {
        IChunkPtr chunk = m_chunks.front();
        if (!chunk->GetComplete())
            break;
        const std::int32_t n = ReadChunk(*chunk, dest, Count - total);
        // A chunk read to its end, or yielding nothing, leaves the queue and becomes the spare; a
        // partly read chunk stays at the front for the next Read.
        if (n == 0 || chunk->IsAllRead()) {
            m_chunks.pop_front();
            m_spare = std::move(chunk);
        }
        dest += n;
        total += n;
    }
    return total;
}

void TBuffer::Flush()
{
    std::lock_guard lock(m_lock);
    flushLocked();
}

void TBuffer::flushLocked()
{
    if (!m_current)
        return;
    // A started chunk becomes readable; an untouched one is removed so that no empty chunk stays
    // queued.
    if (m_current->GetSize() > 0) {
        m_current->SetComplete(true);
    } else {
        // The current chunk is always the newest one.
        m_chunks.pop_back();
    }
    m_current.reset();
}

bool TBuffer::IsEmpty()
{
    std::lock_guard lock(m_lock);
    return m_chunks.empty();
}

void TBuffer::Clear()
{
    std::lock_guard lock(m_lock);
    m_chunks.clear();
    m_current.reset();
}

IChunkPtr TBuffer::GetChunk()
{
    std::lock_guard lock(m_lock);
    if (m_chunks.empty() || !m_chunks.front()->GetComplete())
        return nullptr;
    // The caller now owns the chunk, so unlike Read it never becomes the spare.
    IChunkPtr chunk = std::move(m_chunks.front());
    m_chunks.pop_front();
    return chunk;
}

void TBuffer::PutChunk(IChunkPtr& Chunk)
{
    if (!Chunk || Chunk->GetSize() <= 0)
        return;
    std::lock_guard lock(m_lock);
    m_spare.reset();
    // Closing the partial chunk first keeps byte order: its earlier bytes stay ahead of the handed
    // chunk, and later Writes start a fresh chunk after it.
    flushLocked();
    Chunk->SetComplete(true);
    m_chunks.push_back(std::move(Chunk));
    Chunk.reset();
}

IChunkPtr TBuffer::NewChunk()
{
    IChunkPtr spare = std::move(m_spare);
    m_spare.reset();
    // Reused only while its capacity still equals ChunkSize, so SetChunkSize takes effect on the
    // next chunk.
    if (spare && spare->GetCapacity() == m_chunkSize) {
        // Only our own chunks can be made new again; a chunk handed in from
        // outside may be of another kind.
        if (auto own = std::dynamic_pointer_cast<TChunk>(spare)) {
            own->reset();
            return own;
        }
    }
    return std::make_shared<TChunk>(m_chunkSize);
}

std::int32_t TBuffer::ReadChunk(IChunk& Chunk, void* Dest, std::int32_t Count)
{
    return Chunk.Read(Dest, Count);
}

} // namespace kelvo
