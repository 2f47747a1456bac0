// A Shoutcast server's answer to a source login, as the peer's bytes: the
// first byte says whether the server hangs up after its last piece, the
// rest arrives in the pieces the mark splits it into, each followed by the
// polls the encoder makes. Once the login is accepted, audio is sent as the
// encoder would; a server that hung up must have accepted or refused it.
#include "broadcaster/streaming/sources/TStreamer_shoutcast.h"
#include "fuzz/SourceLoginFuzzing.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return kelvo::fuzz::runSourceLogin<kelvo::TStreamer_shoutcast>(
        data, size, kelvo::fuzz::PeerHangsUp::whenFirstByteOdd,
        [](kelvo::TStreamer_shoutcast& streamer, std::uint8_t) {
            streamer.setHost(QStringLiteral("127.0.0.1"));
        });
}
