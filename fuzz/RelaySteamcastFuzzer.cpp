// A Steamcast server's XML status page.
#include "broadcaster/streaming/relays/TRelay_Steamcast.h"
#include "fuzz/RelayFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The "/live" alias is loaded once, on the first input; every answer decodes as Windows-1252.
    return kelvo::fuzz::readAnswer(
        kelvo::fuzz::relayOfKind<kelvo::TRelay_Steamcast>({{"Alias", "/live"}}), data, size);
}
