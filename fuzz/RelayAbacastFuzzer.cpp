// The Abacast service's XML statistics with the listen address.
#include "broadcaster/streaming/relays/TRelay_Abacast.h"
#include "fuzz/RelayFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return kelvo::fuzz::readAnswer(kelvo::fuzz::relayOfKind<kelvo::TRelay_Abacast>({}), data, size);
}
