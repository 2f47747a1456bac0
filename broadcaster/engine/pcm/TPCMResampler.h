#pragma once

#include "broadcaster/engine/pcm/FrameAligner.h"
#include "broadcaster/engine/pcm/IBuffer.h"
#include "broadcaster/model/TPCMFormat.h"

#include <cstdint>

struct SwrContext;

namespace kelvo {

// Converts PCM between two formats with one continuous libswresample
// context: filter state carries from block to block, so consecutive blocks
// join without clicks and the output length never drifts. Flush drains the
// samples still held in the filter at the end of a stream.
class TPCMResampler
{
public:
    TPCMResampler() = default;
    ~TPCMResampler();
    TPCMResampler(const TPCMResampler&) = delete;
    TPCMResampler& operator=(const TPCMResampler&) = delete;

    // Throws kelvo::Error for a format libswresample cannot take.
    void Open(const TPCMFormat& source, const TPCMFormat& target);
    void Close();
    bool IsActive() const { return m_context != nullptr; }
    const TPCMFormat& source() const { return m_source; }
    const TPCMFormat& target() const { return m_target; }

    // False (and no chunk) when both formats are the same: the caller uses
    // the data as it is. Otherwise Chunk holds what the block produced,
    // possibly nothing yet.
    bool Resample(const void* data, std::int32_t size, IChunkPtr& Chunk);
    // The samples still held by the filter; null when there are none.
    IChunkPtr Flush();

private:
    IChunkPtr convert(const std::uint8_t* input, std::int32_t frames);

    SwrContext* m_context = nullptr;
    bool m_passThrough = false;
    TPCMFormat m_source;
    TPCMFormat m_target;
    // An incomplete source frame waits for the next block.
    FrameAligner m_aligner;
};

} // namespace kelvo
