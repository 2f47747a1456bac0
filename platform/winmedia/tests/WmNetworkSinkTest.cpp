#include "platform/winmedia/WmNetworkSink.h"

#include "platform/winmedia/WmNetworkServer.h"
#include "platform/winmedia/WmResult.h"
#include "platform/winmedia/tests/AsfTestStream.h"
#include "testsupport/Eventually.h"
#include "testsupport/LoopbackPeer.h"
#include "testsupport/TestEnvironment.h"

#include <QProcess>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace kelvo {
namespace {

using namespace std::chrono_literals;
using test::closeFd;
using test::connectTo;
using test::writeAll;

using test::eventually;

// A listener of our own: sends one request and reads until the server
// closes, on a thread of its own.
class RawListener
{
public:
    RawListener(int port, const QByteArray& request, int receiveBuffer = 0)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (receiveBuffer > 0)
            ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        writeAll(m_fd, request);
    }
    ~RawListener()
    {
        m_stop = true;
        if (m_reader.joinable())
            m_reader.join();
        closeFd(m_fd);
    }

    void startReading()
    {
        m_reader = std::thread([this] {
            char buffer[65536];
            const auto deadline = std::chrono::steady_clock::now() + 30s;
            while (!m_stop && std::chrono::steady_clock::now() < deadline) {
                pollfd wait{m_fd, POLLIN, 0};
                if (::poll(&wait, 1, 50) != 1)
                    continue;
                const auto got = ::recv(m_fd, buffer, sizeof buffer, 0);
                if (got <= 0)
                    break;
                std::lock_guard lock(m_mutex);
                m_bytes.append(buffer, got);
            }
            m_closed = true;
        });
    }
    QByteArray bytes() const
    {
        std::lock_guard lock(m_mutex);
        return m_bytes;
    }
    bool closed() const { return m_closed; }
    // The answer's head and its body, once the head is complete.
    bool split(QByteArray& head, QByteArray& body) const
    {
        const QByteArray all = bytes();
        const qsizetype end = all.indexOf("\r\n\r\n");
        if (end < 0)
            return false;
        head = all.left(end + 2);
        body = all.mid(end + 4);
        return true;
    }

private:
    int m_fd = -1;
    std::thread m_reader;
    mutable std::mutex m_mutex;
    QByteArray m_bytes;
    std::atomic<bool> m_stop = false;
    std::atomic<bool> m_closed = false;
};

const QByteArray kDescribe = "GET / HTTP/1.0\r\nUser-Agent: NSPlayer/4.1.0.3856\r\n\r\n";
const QByteArray kPlay = "GET / HTTP/1.0\r\nUser-Agent: NSPlayer/4.1.0.3856\r\n"
                         "Pragma: xPlayStrm=1\r\nPragma: stream-switch-count=1\r\n\r\n";

class WmNetworkSinkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_stream = test::AsfTestStream::make(m_folder.path(), 20);
        ASSERT_GT(m_stream.packets.size(), 20u);
    }

    QTemporaryDir m_folder;
    test::AsfTestStream m_stream;
};

// A player of the stream: ffmpeg copying two seconds of it into a file.
class Player
{
public:
    Player(int port, const QString& output)
    {
        m_thread = std::thread([this, port, output] {
            QProcess ffmpeg;
            ffmpeg.start(QStringLiteral("ffmpeg"),
                         {"-nostdin", "-v", "error", "-y", "-i",
                          QStringLiteral("mmsh://127.0.0.1:%1/").arg(port), "-t", "2", "-c", "copy",
                          output});
            const bool finished = ffmpeg.waitForFinished(60000);
            if (!finished)
                ffmpeg.kill();
            m_errors = ffmpeg.readAllStandardError();
            m_exitCode = finished ? ffmpeg.exitCode() : -1;
            m_done = true;
        });
    }
    ~Player() { m_thread.join(); }
    bool done() const { return m_done; }
    int exitCode() const { return m_exitCode; }
    std::string errors() const { return m_errors.toStdString(); }

private:
    std::thread m_thread;
    std::atomic<bool> m_done = false;
    std::atomic<int> m_exitCode = -1;
    QByteArray m_errors;
};

int audioPacketsIn(const QString& file, QString& codec)
{
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"),
                  {"-v", "error", "-select_streams", "a", "-count_packets", "-show_entries",
                   "stream=codec_name,nb_read_packets", "-of", "default=nw=1", file});
    if (!ffprobe.waitForFinished(30000))
        return -1;
    int packets = -1;
    for (const QByteArray& line : ffprobe.readAllStandardOutput().split('\n')) {
        if (line.startsWith("codec_name="))
            codec = QString::fromUtf8(line.mid(11));
        if (line.startsWith("nb_read_packets="))
            packets = line.mid(16).toInt();
    }
    return packets;
}

TEST_F(WmNetworkSinkTest, TwoPlayersReceiveTheLiveStreamAndAThirdIsRefused)
{
    SystemClock clock;
    WmNetworkSink sink(clock, QStringLiteral("127.0.0.1"));
    sink.SetNetworkProtocol(0);
    std::uint32_t port = 0;
    sink.Open(port);
    ASSERT_GT(port, 0u);
    sink.SetMaximumClients(2);
    sink.OnHeader(m_stream.header);

    const QString first = m_folder.filePath(QStringLiteral("first.asf"));
    const QString second = m_folder.filePath(QStringLiteral("second.asf"));
    std::optional<Player> players[2];
    players[0].emplace(static_cast<int>(port), first);
    players[1].emplace(static_cast<int>(port), second);

    // Both players have the header and wait for the stream; a third is turned away.
    ASSERT_TRUE(eventually([&] { return sink.GetClientCount() == 2; }, 30s));
    RawListener third(static_cast<int>(port), kDescribe);
    third.startReading();
    EXPECT_TRUE(eventually([&] { return third.closed(); }));
    const QByteArray refusal = third.bytes();

    // Fed at twice the real pace, as a live writer would, until both players
    // have their two seconds (or the stream runs out).
    std::uint32_t sendTime = 0;
    for (const QByteArray& packet : m_stream.packets) {
        if (players[0]->done() && players[1]->done())
            break;
        sink.OnDataUnit(packet, sendTime);
        sendTime += m_stream.packetMs;
        std::this_thread::sleep_for(std::chrono::milliseconds(m_stream.packetMs / 2));
    }
    sink.OnEndWriting();
    EXPECT_TRUE(eventually([&] { return players[0]->done() && players[1]->done(); }, 60s));
    for (const auto& player : players)
        EXPECT_EQ(player->exitCode(), 0) << player->errors();
    players[0].reset();
    players[1].reset();

    EXPECT_TRUE(refusal.startsWith("HTTP/1.0 503 ")) << refusal.toStdString();
    for (const QString& file : {first, second}) {
        QString codec;
        const int packets = audioPacketsIn(file, codec);
        EXPECT_EQ(codec, QStringLiteral("wmav2")) << file.toStdString();
        // wmav2 at 44.1 kHz: about 21 packets a second.
        EXPECT_GE(packets, 30) << file.toStdString();
    }
    sink.Close();
    EXPECT_EQ(sink.GetClientCount(), 0);
}

TEST_F(WmNetworkSinkTest, AListenerGetsTheHeaderFirstThenEveryPacketInOrderThenTheEnd)
{
    SystemClock clock;
    WmNetworkSink sink(clock, QStringLiteral("127.0.0.1"));
    std::uint32_t port = 0;
    sink.Open(port);
    sink.SetMaximumClients(4);

    // Both come before there is a header and wait for it.
    RawListener describe(static_cast<int>(port), kDescribe);
    RawListener play(static_cast<int>(port), kPlay);
    describe.startReading();
    play.startReading();
    sink.OnHeader(m_stream.header);
    ASSERT_TRUE(eventually([&] { return sink.GetClientCount() == 1; }));
    for (std::size_t i = 0; i < 10; ++i)
        sink.OnDataUnit(m_stream.packets[i], static_cast<std::uint32_t>(i) * 400);
    sink.OnEndWriting();
    ASSERT_TRUE(eventually([&] { return describe.closed() && play.closed(); }));

    QByteArray head, body;
    ASSERT_TRUE(describe.split(head, body));
    EXPECT_TRUE(head.startsWith("HTTP/1.0 200 OK\r\n"));
    EXPECT_TRUE(head.contains("Content-Type: application/vnd.ms.wms-hdr.asfv1\r\n"));
    std::vector<test::MmshChunk> chunks;
    ASSERT_TRUE(test::takeMmshChunks(body, chunks));
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_EQ(chunks[0].type, 'H');
    EXPECT_EQ(chunks[0].payload, m_stream.header);

    ASSERT_TRUE(play.split(head, body));
    EXPECT_TRUE(head.contains("Content-Type: application/x-mms-framed\r\n"));
    chunks.clear();
    ASSERT_TRUE(test::takeMmshChunks(body, chunks));
    EXPECT_TRUE(body.isEmpty());
    ASSERT_EQ(chunks.size(), 12u);
    EXPECT_EQ(chunks.front().type, 'H');
    EXPECT_EQ(chunks.front().payload, m_stream.header);
    for (std::size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(chunks[i + 1].type, 'D');
        EXPECT_EQ(chunks[i + 1].sequence, i);
        EXPECT_EQ(chunks[i + 1].payload, m_stream.packets[i]);
    }
    EXPECT_EQ(chunks.back().type, 'E');
    EXPECT_EQ(sink.GetClientCount(), 0);
}

TEST(WmNetworkSinkHeader, AListenerGetsTheLatestHeaderAndNeverOneOfAnEndedSession)
{
    SystemClock clock;
    WmNetworkSink sink(clock, QStringLiteral("127.0.0.1"));
    std::uint32_t port = 0;
    sink.Open(port);
    sink.OnHeader("first session, old header");
    sink.OnHeader("first session, new header");
    const auto headerOf = [](const RawListener& listener) {
        QByteArray head, body;
        std::vector<test::MmshChunk> chunks;
        if (!listener.split(head, body) || !test::takeMmshChunks(body, chunks) || chunks.empty())
            return QByteArray();
        return chunks.front().payload;
    };

    RawListener during(static_cast<int>(port), kDescribe);
    during.startReading();
    ASSERT_TRUE(eventually([&] { return during.closed(); }));
    EXPECT_EQ(headerOf(during), "first session, new header");

    sink.OnEndWriting();
    RawListener between(static_cast<int>(port), kDescribe);
    between.startReading();
    // It waits for the next session rather than get the ended one's header.
    EXPECT_FALSE(eventually([&] { return between.closed(); }, 300ms));
    sink.OnHeader("second session");
    ASSERT_TRUE(eventually([&] { return between.closed(); }));
    EXPECT_EQ(headerOf(between), "second session");
}

TEST_F(WmNetworkSinkTest, AListenerThatStopsReadingIsDroppedWhileTheOthersGoOn)
{
    SystemClock clock;
    WmNetworkSink sink(clock, QStringLiteral("127.0.0.1"));
    std::uint32_t port = 0;
    sink.Open(port);
    sink.SetMaximumClients(4);
    sink.OnHeader(m_stream.header);

    RawListener stalled(static_cast<int>(port), kPlay, 4096); // never reads
    RawListener reading(static_cast<int>(port), kPlay);
    reading.startReading();
    ASSERT_TRUE(eventually([&] { return sink.GetClientCount() == 2; }));

    // Far more than the stalled listener's queue and socket buffers hold. The
    // feed keeps only a little ahead of the reading listener, which must
    // never be dropped for the other's sake.
    const int total = 6000;
    const qsizetype chunkBytes = m_stream.packets[0].size() + 12;
    for (int i = 0; i < total; ++i) {
        const qsizetype ahead = static_cast<qsizetype>(i) - 50;
        ASSERT_TRUE(eventually([&] { return reading.bytes().size() >= ahead * chunkBytes; }));
        sink.OnDataUnit(m_stream.packets[i % m_stream.packets.size()], 0);
    }
    EXPECT_TRUE(eventually([&] { return sink.GetClientCount() == 1; }));
    sink.OnEndWriting();
    ASSERT_TRUE(eventually([&] { return reading.closed(); }));

    QByteArray head, body;
    ASSERT_TRUE(reading.split(head, body));
    std::vector<test::MmshChunk> chunks;
    ASSERT_TRUE(test::takeMmshChunks(body, chunks));
    ASSERT_EQ(chunks.size(), static_cast<std::size_t>(total + 2));
    EXPECT_EQ(chunks[total].sequence, static_cast<std::uint32_t>(total - 1));
}

// Connections that send nothing, each read on a thread of its own.
std::vector<std::unique_ptr<RawListener>> idleConnections(std::uint32_t port, std::size_t count)
{
    std::vector<std::unique_ptr<RawListener>> idle;
    for (std::size_t i = 0; i < count; ++i) {
        idle.push_back(std::make_unique<RawListener>(static_cast<int>(port), QByteArray()));
        idle.back()->startReading();
    }
    return idle;
}

// Connections that never ask for anything take no listener's place and are
// closed after a few seconds, so nobody can lock the output by connecting.
// Without listeners the server's thread sleeps until one connects.
TEST_F(WmNetworkSinkTest, AServerWithoutListenersDoesNotWakeOnATimer)
{
    SystemClock clock;
    WmNetworkSink sink(clock, QStringLiteral("127.0.0.1"));
    std::uint32_t port = 0;
    sink.Open(port);
    sink.OnHeader(m_stream.header);
    ASSERT_TRUE(
        eventually([] { return test::voluntarySwitches(QStringLiteral("wm-pull-server")) >= 0; }));
    const std::int64_t before = test::voluntarySwitches(QStringLiteral("wm-pull-server"));
    std::this_thread::sleep_for(2500ms);
    EXPECT_LT(test::voluntarySwitches(QStringLiteral("wm-pull-server")) - before, 2);

    RawListener player(static_cast<int>(port), kDescribe);
    player.startReading();
    ASSERT_TRUE(eventually([&] { return player.closed(); }));
    EXPECT_TRUE(player.bytes().startsWith("HTTP/1.0 200 OK")) << player.bytes().left(40).data();
}

TEST_F(WmNetworkSinkTest, IdleConnectionsTakeNoPlaceAndAreClosedAfterAFewSeconds)
{
    ManualClock clock;
    WmNetworkSink sink(clock, QStringLiteral("127.0.0.1"));
    std::uint32_t port = 0;
    sink.Open(port);
    sink.SetMaximumClients(2);
    sink.OnHeader(m_stream.header);

    // As many as one address may hold beside the player.
    const auto idle = idleConnections(port, WmNetworkServer::kPendingPerPeer - 1);
    RawListener player(static_cast<int>(port), kDescribe);
    player.startReading();
    ASSERT_TRUE(eventually([&] { return player.closed(); }));
    EXPECT_TRUE(player.bytes().startsWith("HTTP/1.0 200 OK")) << player.bytes().left(40).data();
    // The server thread names itself when it starts; it has, since it answered.
    EXPECT_TRUE(test::threadNames().contains(QStringLiteral("wm-pull-server")));
    for (const auto& connection : idle)
        EXPECT_FALSE(connection->closed());

    clock.advance(WmNetworkServer::kRequestMs + 1);
    for (const auto& connection : idle) {
        EXPECT_TRUE(eventually([&] { return connection->closed(); }));
        EXPECT_TRUE(connection->bytes().isEmpty());
    }
    const QStringList notes = sink.TakeNotes();
    EXPECT_EQ(notes.size(), idle.size()) << notes.join('\n').toStdString();
    EXPECT_TRUE(notes.first().endsWith(QLatin1String(": sent no request within 5 seconds")))
        << notes.first().toStdString();
}

// Holds a number of connections to the port that never ask for anything and
// opens a new one for each the server closes, on a thread of its own.
class IdleFlood
{
public:
    IdleFlood(int port, int connections) : m_port(port)
    {
        for (int i = 0; i < connections; ++i)
            m_fds.push_back(connectTo(port));
        m_thread = std::thread([this] { run(); });
    }
    ~IdleFlood()
    {
        m_stop = true;
        m_thread.join();
        for (const int fd : m_fds)
            closeFd(fd);
    }
    int reopened() const { return m_reopened; }

private:
    void run()
    {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        std::vector<pollfd> waits;
        while (!m_stop && std::chrono::steady_clock::now() < deadline) {
            waits.clear();
            for (const int fd : m_fds)
                waits.push_back({fd, POLLIN, 0});
            if (::poll(waits.data(), waits.size(), 20) <= 0)
                continue;
            for (std::size_t i = 0; i < waits.size(); ++i) {
                if (waits[i].revents == 0)
                    continue;
                closeFd(m_fds[i]);
                m_fds[i] = connectTo(m_port);
                ++m_reopened;
            }
        }
    }

    const int m_port;
    std::vector<int> m_fds;
    std::thread m_thread;
    std::atomic<bool> m_stop = false;
    std::atomic<int> m_reopened = 0;
};

// One address holding many idle connections, and reopening each the server
// closes, never keeps a player out, even one from that same address.
TEST_F(WmNetworkSinkTest, APlayerIsServedWhileAFloodOfIdleConnectionsRuns)
{
    ManualClock clock; // idle connections never run out of time by themselves
    WmNetworkSink sink(clock, QStringLiteral("127.0.0.1"));
    std::uint32_t port = 0;
    sink.Open(port);
    sink.SetMaximumClients(4);
    sink.OnHeader(m_stream.header);

    IdleFlood flood(static_cast<int>(port), 100);
    // More than the server keeps: it has closed many, which were opened again.
    ASSERT_TRUE(eventually([&] { return flood.reopened() > 50; }, 30s));
    for (int attempt = 0; attempt < 5; ++attempt) {
        RawListener player(static_cast<int>(port), kDescribe);
        player.startReading();
        ASSERT_TRUE(eventually([&] { return player.closed(); })) << "attempt " << attempt;
        EXPECT_TRUE(player.bytes().startsWith("HTTP/1.0 200 OK"))
            << "attempt " << attempt << ": " << player.bytes().left(40).data();
    }
    // The log hears of the crowding once, not of every connection closed.
    const QStringList notes = sink.TakeNotes();
    ASSERT_EQ(notes.size(), 1) << notes.join('\n').toStdString();
    EXPECT_TRUE(notes.first().startsWith(QLatin1String("Pull output crowded")));
}

// While idle connections crowd the output they have a second, not five, to ask.
TEST_F(WmNetworkSinkTest, CrowdedIdleConnectionsAreClosedSoonerAndTheEndIsLoggedOnce)
{
    ManualClock clock;
    WmNetworkSink sink(clock, QStringLiteral("127.0.0.1"));
    std::uint32_t port = 0;
    sink.Open(port);
    sink.OnHeader(m_stream.header);

    const auto idle = idleConnections(port, WmNetworkServer::kPendingPerPeer + 4);
    // The four oldest made room for the last four.
    for (std::size_t i = 0; i < idle.size(); ++i)
        EXPECT_EQ(eventually([&] { return idle[i]->closed(); }, i < 4 ? 10s : 300ms), i < 4)
            << "connection " << i;

    clock.advance(WmNetworkServer::kCrowdedRequestMs + 1);
    for (const auto& connection : idle)
        EXPECT_TRUE(eventually([&] { return connection->closed(); }));
    // The crowding ends once none was closed for a while.
    QStringList notes = sink.TakeNotes();
    EXPECT_EQ(notes.size(), 1);
    clock.advance(WmNetworkServer::kRequestMs + 1);
    EXPECT_TRUE(eventually([&] {
        notes += sink.TakeNotes();
        return notes.size() >= 2;
    }));
    EXPECT_EQ(notes, (QStringList{QStringLiteral("Pull output crowded by connections that ask "
                                                 "for nothing: the oldest are closed to make room"),
                                  QStringLiteral("Pull output no longer crowded: 12 idle "
                                                 "connections were closed")}));
}

// A listener that takes nothing is judged by what it acknowledges: with the
// kernel's default buffers it would otherwise hold on for minutes, its bytes
// piling up in socket buffers that count as written.
TEST_F(WmNetworkSinkTest, AListenerThatAcknowledgesNothingIsDroppedAfterThirtySeconds)
{
    ManualClock clock;
    WmNetworkSink sink(clock, QStringLiteral("127.0.0.1"));
    std::uint32_t port = 0;
    sink.Open(port);
    sink.OnHeader(m_stream.header);
    RawListener stalled(static_cast<int>(port), kPlay); // default buffers, never reads
    ASSERT_TRUE(eventually([&] { return sink.GetClientCount() == 1; }));

    // About 160 kb/s: half a second of it per step.
    const qsizetype packetBytes = m_stream.packets[0].size();
    const int packetsPerStep = std::max<int>(1, int(10000 / packetBytes));
    std::int64_t streamedMs = 0;
    for (std::size_t next = 0; streamedMs < 180000 && sink.GetClientCount() == 1;
         streamedMs += 500) {
        for (int i = 0; i < packetsPerStep; ++i)
            sink.OnDataUnit(m_stream.packets[next++ % m_stream.packets.size()], 0);
        clock.advance(500);
        // The server's thread looks at its listeners at least twice a second.
        eventually([&] { return sink.GetClientCount() == 0; }, 10ms);
    }
    EXPECT_TRUE(eventually([&] { return sink.GetClientCount() == 0; }));
    EXPECT_LE(streamedMs, 120000) << "dropped only after " << streamedMs << " ms of stream";
    const QStringList notes = sink.TakeNotes();
    ASSERT_EQ(notes.size(), 1);
    EXPECT_TRUE(notes.first().endsWith(QLatin1String(": took no data for 30 seconds")))
        << notes.first().toStdString();
}

TEST_F(WmNetworkSinkTest, APortInUseFailsTheOpenAndLeavesNothingBound)
{
    auto holder = std::make_unique<test::LoopbackListener>();
    const auto busyPort = static_cast<std::uint32_t>(holder->port());

    SystemClock clock;
    WmNetworkSink sink(clock, QStringLiteral("127.0.0.1"));
    std::uint32_t port = busyPort;
    try {
        sink.Open(port);
        FAIL() << "opened a port in use";
    } catch (const WmFailure& failure) {
        EXPECT_EQ(failure.hr(), wmhr::kPortInUse);
        // The writer names the port; the sink says why.
        EXPECT_EQ(failure.text(), QStringLiteral("Address already in use"));
    }

    // The same sink opens the port once it is free, and gives it back on close.
    holder.reset();
    port = busyPort;
    sink.Open(port);
    EXPECT_EQ(port, busyPort);
    sink.Close();
    sink.Close();
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(busyPort));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::listen(fd, 1), 0);
    ::close(fd);
}

TEST(WmNetworkSinkProtocol, OnlyHttpIsOffered)
{
    SystemClock clock;
    WmNetworkSink sink(clock);
    sink.SetNetworkProtocol(0);
    try {
        sink.SetNetworkProtocol(1);
        FAIL() << "a protocol other than HTTP was taken";
    } catch (const WmFailure& failure) {
        EXPECT_EQ(failure.hr(), wmhr::kInvalidArg);
    }
}

} // namespace
} // namespace kelvo
