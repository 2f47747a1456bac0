#pragma once

#include "broadcaster/engine/pcm/IBuffer.h"

namespace kelvo {

// Takes up to 30 complete chunks out of the buffer: none leaves out empty,
// one is handed over as it is, several are joined in order into one new
// chunk. Chunks beyond the 30th wait for the next call. True when out holds
// a chunk.
bool CollectChunks(IBuffer& buffer, IChunkPtr& out);

} // namespace kelvo
