// The Live365 service's comma-separated statistics line.
#include "broadcaster/streaming/relays/TRelay_Live365.h"
#include "fuzz/RelayFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return kelvo::fuzz::readAnswer(kelvo::fuzz::relayOfKind<kelvo::TRelay_Live365>({}), data, size);
}
