// Encoded bytes as the frame search meets them: any block, any length. The
// search must never read outside the block, and a frame it reports must lie
// inside it with its next header.
#include "broadcaster/engine/mp3/MPEGaudioEx.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    kelvo::VBRData vbr;
    kelvo::MPEGFrameInfo info;
    kelvo::FindFrame(data, static_cast<std::int64_t>(size), vbr, info);
    if (info.Found &&
        (info.Position < 0 || static_cast<std::size_t>(info.Position) + info.Size + 4 > size))
        std::abort();
    return 0;
}
