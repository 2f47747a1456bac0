/*
 * Drains up to kMostChunks complete chunks from a buffer through GetChunk and returns them as one
 * chunk. A single chunk passes through untouched; several are copied in queue order into a new
 * TChunk.
 */
#include "broadcaster/engine/pcm/CollectChunks.h"

#include "broadcaster/engine/pcm/TChunk.h"

#include <vector>

namespace kelvo {

namespace {
constexpr int kMostChunks = 30;
}

bool CollectChunks(IBuffer& buffer, IChunkPtr& out)
{
    out.reset();
    std::vector<IChunkPtr> taken;
    std::int32_t total = 0;
    while (int(taken.size()) < kMostChunks) {
        IChunkPtr chunk = buffer.GetChunk();
        if (!chunk)
            break;
        total += chunk->GetSize();
        taken.push_back(std::move(chunk));
    }
    if (taken.empty())
        return false;
    if (taken.size() == 1) {
        out = std::move(taken.front());
        return true;
    }
    // Sized to the summed sizes, so the last Write fills the new chunk exactly and marks it
    // complete.
    out = std::make_shared<TChunk>(total);
    for (const IChunkPtr& chunk : taken)
        out->Write(chunk->GetData(), chunk->GetSize());
    return true;
}

} // namespace kelvo
