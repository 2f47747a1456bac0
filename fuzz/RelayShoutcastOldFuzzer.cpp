// An old Shoutcast server's HTML status page.
#include "broadcaster/streaming/relays/TRelay_Shoutcast_old.h"
#include "fuzz/RelayFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return kelvo::fuzz::readAnswer(kelvo::fuzz::relayOfKind<kelvo::TRelay_Shoutcast_old>({}), data,
                                   size);
}
