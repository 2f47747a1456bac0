/*
 * Declares the heap-backed chunk that the buffer, the resampler and the meter's rings use.
 */
#pragma once

#include "broadcaster/engine/pcm/IChunk.h"

#include <memory>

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
    std::int32_t GetAvailable() const override { return m_size - m_position; }
    std::int32_t Write(const void* Source, std::int32_t Count) override;
    std::int32_t Read(void* Dest, std::int32_t Count) override;
    bool IsAllRead() const override { return m_position == m_size; }

    // Makes a used chunk new again for reuse.
    void reset();

private:
    // Owned array of m_capacity bytes; reset never reallocates it.
    std::unique_ptr<std::uint8_t[]> m_data;
    std::int32_t m_capacity;
    // Bytes written so far; Write appends at this offset.
    std::int32_t m_size = 0;
    // Read offset; IsAllRead once it reaches m_size.
    std::int32_t m_position = 0;
    // Set by a Write that fills the chunk or by SetComplete; reset clears it.
    bool m_complete = false;
};

} // namespace kelvo
