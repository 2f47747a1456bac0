#pragma once

// What the source login targets share: a streamer logs in to a peer made of
// the input's bytes on a fake socket. The first byte is the target's own
// choice; the rest arrives in the pieces the mark splits it into, each
// followed by the polls the encoder makes. Once the login is accepted, audio
// is sent as the encoder would.
#include "broadcaster/streaming/http/HttpWorker.h"
#include "broadcaster/streaming/sources/Streamer.h"
#include "broadcaster/streaming/tests/FakeSocket.h"
#include "fuzz/FuzzInput.h"
#include "platform/core/MainLoop.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace kelvo::fuzz {

// Whether the peer hangs up after its last piece.
enum class PeerHangsUp
{
    never,
    whenFirstByteOdd,
};

namespace login {

// Each poll takes at most one chunk of the reply; more polls than chunks in
// the largest input.
constexpr int kPollsPerPiece = 8;
constexpr int kPieces = 16;

inline Clock& clock()
{
    static ManualClock clock;
    return clock;
}

inline HttpWorker& http()
{
    static ManualMainLoop loop;
    static HttpWorker http(loop);
    return http;
}

inline void poll(Streamer& streamer, test::FakeSocket& socket)
{
    for (int i = 0; i < kPollsPerPiece; ++i) {
        const std::uint8_t state = streamer.GetState();
        if (state > Streamer::kConnected)
            std::abort();
        if (state == Streamer::kConnected)
            streamer.SendData("audio", 5);
        if (socket.receiveQueue().readableSize() == 0)
            return;
    }
}

// Once everything sent is read, a server that hung up leaves no login
// waiting: it was accepted or refused.
inline void checkAnsweredAfterHangUp(Streamer& streamer, test::FakeSocket& socket)
{
    for (int i = 0; i < kPieces * kPollsPerPiece && socket.receiveQueue().readableSize() > 0; ++i)
        streamer.GetState();
    if (streamer.GetState() == Streamer::kLoggingIn)
        std::abort();
}

} // namespace login

// Runs one input against a streamer of the kind; setUp(streamer, first byte)
// readies it before it connects.
template <typename StreamerKind, typename SetUp>
int runSourceLogin(const std::uint8_t* data, std::size_t size, PeerHangsUp hangUp, SetUp setUp)
{
    if (size == 0)
        return 0;

    test::FakeSocket* socket = nullptr;
    StreamerKind streamer(login::clock(), login::http(), [&socket] {
        auto made = std::make_unique<test::FakeSocket>();
        socket = made.get();
        return made;
    });
    setUp(streamer, data[0]);
    streamer.setPassword(QStringLiteral("hackme"));
    streamer.Connect();
    if (socket == nullptr)
        std::abort(); // a loopback address is always tried
    socket->socketState = ISocketThread::kConnected;
    streamer.GetState();
    const bool hangsUp = hangUp == PeerHangsUp::whenFirstByteOdd && (data[0] & 1) != 0;
    const QList<QByteArray> pieces = splitParts(data + 1, size - 1, login::kPieces);
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        socket->receiveQueue().write(pieces[i]);
        socket->receiveQueue().flush();
        socket->peerHasClosed = hangsUp && i == pieces.size() - 1;
        login::poll(streamer, *socket);
    }
    if (hangsUp)
        login::checkAnsweredAfterHangUp(streamer, *socket);
    streamer.GetLastError();
    streamer.Disconnect();
    return 0;
}

} // namespace kelvo::fuzz
