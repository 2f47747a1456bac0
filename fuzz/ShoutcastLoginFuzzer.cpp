// A Shoutcast server's answer to a source login, as the peer's bytes: the
// first byte says whether the server hangs up after its last piece, the
// rest arrives in the pieces the mark splits it into, each followed by the
// polls the encoder makes. Once the login is accepted, audio is sent as the
// encoder would.
#include "broadcaster/streaming/http/HttpWorker.h"
#include "broadcaster/streaming/sources/TStreamer_shoutcast.h"
#include "broadcaster/streaming/tests/FakeSocket.h"
#include "fuzz/FuzzInput.h"
#include "platform/core/MainLoop.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Each poll takes at most one chunk of the reply; more polls than chunks in
// the largest input.
constexpr int kPollsPerPiece = 8;
constexpr int kPieces = 16;

void poll(kelvo::TStreamer_shoutcast& streamer, kelvo::test::FakeSocket& socket)
{
    for (int i = 0; i < kPollsPerPiece; ++i) {
        const std::uint8_t state = streamer.GetState();
        if (state > kelvo::Streamer::kConnected)
            std::abort();
        if (state == kelvo::Streamer::kConnected)
            streamer.SendData("audio", 5);
        if (socket.receiveQueue().readableSize() == 0)
            return;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static kelvo::ManualClock clock;
    static kelvo::ManualMainLoop loop;
    static kelvo::HttpWorker http(loop);
    if (size == 0)
        return 0;

    kelvo::test::FakeSocket* socket = nullptr;
    kelvo::TStreamer_shoutcast streamer(clock, http, [&socket] {
        auto made = std::make_unique<kelvo::test::FakeSocket>();
        socket = made.get();
        return made;
    });
    streamer.setHost(QStringLiteral("127.0.0.1"));
    streamer.setPassword(QStringLiteral("hackme"));
    streamer.Connect();
    if (socket == nullptr)
        std::abort(); // a loopback address is always tried
    socket->socketState = kelvo::ISocketThread::kConnected;
    streamer.GetState();
    const bool hangsUp = (data[0] & 1) != 0;
    const QList<QByteArray> pieces = kelvo::fuzz::splitParts(data + 1, size - 1, kPieces);
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        socket->receiveQueue().write(pieces[i]);
        socket->receiveQueue().flush();
        socket->peerHasClosed = hangsUp && i == pieces.size() - 1;
        poll(streamer, *socket);
    }
    if (hangsUp) {
        // Once everything sent is read, a server that hung up leaves no
        // login waiting: it was accepted or refused.
        for (int i = 0; i < kPieces * kPollsPerPiece && socket->receiveQueue().readableSize() > 0;
             ++i)
            streamer.GetState();
        if (streamer.GetState() == kelvo::Streamer::kLoggingIn)
            std::abort();
    }
    streamer.GetLastError();
    streamer.Disconnect();
    return 0;
}
