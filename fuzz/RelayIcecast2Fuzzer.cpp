// An Icecast 2 server's XML statistics; the mount is an Ogg one, so the
// bitrate estimate is reached too.
#include "broadcaster/streaming/relays/TRelay_Icecast2.h"
#include "fuzz/RelayFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return kelvo::fuzz::readAnswer(
        kelvo::fuzz::relayOfKind<kelvo::TRelay_Icecast2>({{"Alias", "/live.ogg"}}), data, size);
}
