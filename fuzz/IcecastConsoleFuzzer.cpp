// An Icecast 1 console's part of the conversation after the sources
// command, as the peer's bytes: the first byte says whether the console
// hangs up after its last piece (else the time runs out), the rest arrives
// in the pieces the mark splits it into. The result goes where the query's
// results go: to the relay, and, when it is a listing, to the relay page's
// mount list.
#include "broadcaster/streaming/relays/IcecastConsoleReply.h"
#include "broadcaster/streaming/relays/MountPointLists.h"
#include "broadcaster/streaming/relays/TRelay_Icecast.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/RelayFuzzing.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr int kPieces = 16;

void require(bool promise)
{
    if (!promise)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    kelvo::IcecastConsoleReply reply;
    QByteArray sent;
    bool reading = true;
    for (const QByteArray& piece : kelvo::fuzz::splitParts(data + 1, size - 1, kPieces)) {
        sent += piece;
        reading = reply.take(piece.constData(), piece.size());
        if (!reading)
            break;
    }
    if (reading && (data[0] & 1) != 0)
        reply.hungUp();
    const kelvo::IcecastConsoleReply::Result result = reply.result();
    require(result.text.size() <= kelvo::IcecastConsoleReply::kMaxBytes);
    if (result.code == 200)
        require(result.text.contains("End of source listing") && sent.startsWith(result.text));
    else if (result.code == 500)
        require(sent.startsWith(result.text));
    else
        require(result.code == 501 && reading);

    const QString text = kelvo::cp1252::decode(result.text);
    if (result.code == 200)
        kelvo::MountPointLists::IcecastConsoleMounts(text);
    return kelvo::fuzz::takeResult(
        kelvo::fuzz::relayOfKind<kelvo::TRelay_Icecast>({{"Alias", "live"}}), result.code, text);
}
