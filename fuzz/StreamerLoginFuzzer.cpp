// A server's answer to an Icecast source login, as the peer's bytes: the
// first byte picks the Icecast 1 or 2 login, the rest arrives in the pieces
// the mark splits it into, each followed by the polls the encoder makes.
// Once the login is accepted, audio is sent as the encoder would.
#include "broadcaster/streaming/http/HttpWorker.h"
#include "broadcaster/streaming/sources/TStreamer_Icecast.h"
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

void poll(kelvo::TStreamer_Icecast& streamer, kelvo::test::FakeSocket& socket)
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
    kelvo::TStreamer_Icecast streamer(clock, http, [&socket] {
        auto made = std::make_unique<kelvo::test::FakeSocket>();
        socket = made.get();
        return made;
    });
    streamer.setVersion(data[0] & 1);
    streamer.setPassword(QStringLiteral("hackme"));
    streamer.Connect();
    socket->socketState = kelvo::ISocketThread::kConnected;
    streamer.GetState();
    for (const QByteArray& piece : kelvo::fuzz::splitParts(data + 1, size - 1, kPieces)) {
        socket->receiveQueue().write(piece);
        socket->receiveQueue().flush();
        poll(streamer, *socket);
    }
    streamer.GetLastError();
    streamer.Disconnect();
    return 0;
}
