// A server's answer to an Icecast source login, as the peer's bytes: the
// first byte picks the Icecast 1 or 2 login, the rest arrives in the pieces
// the mark splits it into, each followed by the polls the encoder makes.
// Once the login is accepted, audio is sent as the encoder would.
#include "broadcaster/streaming/sources/TStreamer_Icecast.h"
#include "fuzz/SourceLoginFuzzing.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return kelvo::fuzz::runSourceLogin<kelvo::TStreamer_Icecast>(
        data, size, kelvo::fuzz::PeerHangsUp::never,
        [](kelvo::TStreamer_Icecast& streamer, std::uint8_t first) {
            streamer.setVersion(first & 1);
        });
}
