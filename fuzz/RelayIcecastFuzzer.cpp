// An Icecast 1 console's source listing.
#include "broadcaster/streaming/relays/TRelay_Icecast.h"
#include "fuzz/RelayFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The alias is loaded only when the relay is first made; later calls ignore this map.
    return kelvo::fuzz::readAnswer(
        kelvo::fuzz::relayOfKind<kelvo::TRelay_Icecast>({{"Alias", "live"}}), data, size);
}
