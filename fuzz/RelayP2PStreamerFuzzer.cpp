// A peer-to-peer relay server's XML statistics.
#include "broadcaster/streaming/relays/TRelay_P2PStreamer.h"
#include "fuzz/RelayFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Loaded from an empty settings section once; the same relay then reads every input, keeping
    // its state.
    return kelvo::fuzz::readAnswer(kelvo::fuzz::relayOfKind<kelvo::TRelay_P2PStreamer>({}), data,
                                   size);
}
