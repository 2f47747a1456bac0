// The media-point service's XML statistics.
#include "broadcaster/streaming/relays/TRelay_OSV.h"
#include "fuzz/RelayFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Read as a 200 answer; an empty status or a negative viewer peak aborts.
    return kelvo::fuzz::readAnswer(kelvo::fuzz::relayOfKind<kelvo::TRelay_OSV>({}), data, size);
}
