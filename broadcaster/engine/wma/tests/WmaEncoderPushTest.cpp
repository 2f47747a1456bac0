/*
 * Tests the push output of TEncoder_wma against loopback servers: a fake publishing point that can
 * hold, accept or refuse the setup, a listener that never answers, and unused ports. Each test
 * builds a PushingEncoder, which writes push settings into an XML section. The test adds its own
 * keys, then calls Load, then Start, and feeds 440 Hz tone blocks through Encode while polling the
 * writer's Connecting, Active and IsOpen flags. Connection timeouts and recovery restarts are
 * driven only by the fixture's ManualClock and ManualEncoderTimers, so a test advances time and
 * ticks the timers explicitly. Stop is called before each PushingEncoder goes out of scope.
 */
#include "broadcaster/engine/encoder/tests/ManualEncoderTimers.h"
#include "broadcaster/engine/ogg/OggSerialNumbers.h"
#include "broadcaster/engine/ogg/tests/OggTestTools.h"
#include "broadcaster/engine/wma/TEncoder_wma.h"
#include "broadcaster/engine/wma/tests/WmaTestTools.h"
#include "broadcaster/shell/settings/TConfigDoc_XML.h"
#include "broadcaster/streaming/http/HttpWorker.h"
#include "broadcaster/streaming/sources/StreamerFactory.h"
#include "platform/core/MainLoop.h"
#include "platform/winmedia/tests/FakePushServer.h"
#include "testsupport/TestEnvironment.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

// At 44100 frames a second, 2205 frames last 50 ms, so 20 blocks make one second of tone.
constexpr int kBlockFrames = 2205; // 50 ms

// An encoder pushing to a publishing point on 127.0.0.1.
class PushingEncoder
{
public:
    // Members are initialised in declaration order: document and section before encoder, so the
    // body below can already write into the section.
    PushingEncoder(const EncoderServices& services, std::uint16_t port)
        : encoder(std::make_shared<TEncoder_wma>(services))
    {
        // Keeps every logged line, at every level, so a test can check that the push password
        // never appears in the log.
        encoder->SetLogger([this](const QString& text, const QString&, int) { log << text; });
        // Only the push keys are written here; nothing reaches the encoder until the test calls
        // Load on the section.
        const ConfigDocPtr converter = section->GetSection(QStringLiteral("Converter"));
        converter->WriteBool(QStringLiteral("UsePush"), true);
        converter->WriteString(QStringLiteral("Push_Host"),
                               QStringLiteral("127.0.0.1:%1").arg(port));
        converter->WriteString(QStringLiteral("Push_Mount"), QStringLiteral("live"));
    }

    ConfigDocPtr converter() { return section->GetSection(QStringLiteral("Converter")); }
    // The writer is reached through the encoder's converter and exposes the push connection state
    // the tests poll.
    TWMEncoder& writer() { return encoder->converter().writer(); }

    void encodeTone(int blocks)
    {
        for (int i = 0; i < blocks; ++i) {
            // frame carries on across calls, so consecutive blocks continue one unbroken tone
            // instead of restarting its phase.
            const QByteArray pcm = test::toneBlock(440, kBlockFrames, frame);
            frame += kBlockFrames;
            encoder->Encode(reinterpret_cast<const std::uint8_t*>(pcm.constData()),
                            static_cast<std::int32_t>(pcm.size()));
        }
    }

    // Blocks go in (each completes what the sink reported) until done;
    // bounded, the sink reports within its own time limits.
    bool encodeUntil(const std::function<bool()>& done)
    {
        // Gives up after 15 s and returns false; done is checked only after each block, so at
        // least one block is always encoded.
        const QDeadlineTimer deadline(15000);
        while (!deadline.hasExpired()) {
            encodeTone(1);
            if (done())
                return true;
            QThread::msleep(5);
        }
        return false;
    }

    std::shared_ptr<TConfigDoc_XML> document = std::make_shared<TConfigDoc_XML>(QString());
    ConfigDocPtr section = document->GetSection(QStringLiteral("Encoder0"));
    std::shared_ptr<TEncoder_wma> encoder;
    QStringList log;
    std::int64_t frame = 0;
};

// Every test gets a fresh suite folder and its own fake clock, main loop, HTTP worker, streamer
// factory, serial numbers and timers, all handed to each encoder through m_services.
class WmaEncoderPushTest : public testing::Test
{
protected:
    WmaEncoderPushTest()
    {
        // Removing and recreating the suite root means files from an earlier run can never satisfy
        // a later check.
        QDir(test::suiteRoot()).removeRecursively();
        QDir().mkpath(test::suiteRoot());
    }

    ManualClock m_clock;
    ManualMainLoop m_loop;
    HttpWorker m_http{m_loop};
    StreamerFactory m_streamers{m_clock, m_http};
    // A fixed seed makes the serial numbers the same in every run.
    OggSerialNumbers m_serials{Random(9)};
    test::ManualEncoderTimers m_timers;
    EncoderServices m_services{m_clock,  m_streamers, m_serials,
                               m_timers, QString(),   test::suiteRoot()};
};

TEST_F(WmaEncoderPushTest, TheStartDoesNotWaitAndTheStreamBeginsWhenTheServerAnswers)
{
    // The server expects this login and, with holdAccepts, keeps incoming connections pending
    // until releaseAccepts is called.
    test::FakePushServer::Options options;
    options.user = "station";
    options.password = "s3cret";
    options.holdAccepts = true;
    test::FakePushServer server(options);
    PushingEncoder pusher(m_services, static_cast<std::uint16_t>(server.port()));
    pusher.converter()->WriteString(QStringLiteral("Push_Username"), QStringLiteral("station"));
    pusher.converter()->WriteString(QStringLiteral("Push_Password"), QStringLiteral("s3cret"));
    pusher.encoder->Load(*pusher.section);

    // Start returns while the server still holds the connection, so the encoder already counts as
    // active while the writer is only connecting.
    pusher.encoder->Start(DefaultPCMFormat);
    EXPECT_TRUE(pusher.encoder->IsActive());
    EXPECT_TRUE(pusher.writer().Connecting());
    EXPECT_FALSE(pusher.writer().Active());
    pusher.encodeTone(10);
    // SampleTime still being 0 after ten blocks shows that none of the audio was written before
    // the server answered.
    EXPECT_EQ(pusher.writer().SampleTime(), 0.0) << "blocks are dropped while connecting";
    EXPECT_TRUE(pusher.encoder->converter().GetLastError().isEmpty());
    EXPECT_EQ(pusher.encoder->GetStatus(), QStringLiteral("Connecting"));
    EXPECT_EQ(pusher.encoder->GetStatusText(),
              QStringLiteral("Connecting to http://127.0.0.1:%1/live").arg(server.port()));

    // Once the server takes the connection, blocks keep flowing until the writer turns active,
    // within encodeUntil's 15 s limit.
    server.releaseAccepts();
    ASSERT_TRUE(pusher.encodeUntil([&] { return pusher.writer().Active(); }))
        << pusher.encoder->GetStatusText().toStdString();
    EXPECT_EQ(pusher.encoder->GetStatus(), QStringLiteral("Encoding"));
    const std::vector<test::FakePushServer::Request> setups = server.setups();
    ASSERT_FALSE(setups.empty());
    // The last setup request must carry a Basic Authorization header built from the configured
    // username and password.
    EXPECT_TRUE(setups.back().head.contains("Authorization: Basic")) << "the login was given";
    pusher.encodeTone(60);
    // Waiting for more than 20 chunks ensures that header and data chunks have reached the server
    // before the stop.
    ASSERT_TRUE(pusher.encodeUntil([&] { return server.chunks().size() > 20; }));
    pusher.encoder->Stop();
    // The stream's end arrives asynchronously after Stop, so the test polls for up to 10 s.
    const QDeadlineTimer deadline(10000);
    while (!server.streamEnded() && !deadline.hasExpired())
        QThread::msleep(10);
    EXPECT_TRUE(server.streamEnded());

    // What reached the server plays as the tone.
    QByteArray asf;
    // Only the chunks of types 'H' and 'D' are concatenated; their payloads together form the ASF
    // file that is decoded.
    for (const test::MmshChunk& chunk : server.chunks())
        if (chunk.type == 'H' || chunk.type == 'D')
            asf += chunk.payload;
    const QString file = test::suiteRoot() + QStringLiteral("/pushed.asf");
    const QString wav = test::suiteRoot() + QStringLiteral("/pushed.wav");
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(asf);
    }
    // Decoding to WAV and measuring the pitch within 5 Hz of 440 proves the pushed bytes carry the
    // encoded tone.
    ASSERT_TRUE(test::decodeToWav(file, wav));
    EXPECT_NEAR(test::toneFrequency(wav), 440.0, 5.0);
    // Every logged line is checked, at any level, so the password may not leak through any
    // message.
    for (const QString& line : pusher.log)
        EXPECT_FALSE(line.contains(QLatin1String("s3cret"))) << line.toStdString();
}

TEST_F(WmaEncoderPushTest, AServersRefusalIsShownWithItsReason)
{
    // Each case pairs a server setup with the alias clone the encoder sends and the exact status
    // text the refusal must produce.
    const struct
    {
        const char* cause;
        test::FakePushServer::Options options;
        const char* aliasClone;
        const char* error;
    } cases[] = {
        {"a wrong login",
         {"station", "other", 204, -1, false},
         "",
         "Push error. Access denied (hr=$80070005)"},
        {"an unknown template",
         {{}, {}, 404, -1, false},
         "template",
         "Push error. Template publishing point is invalid. (hr=$c00d151a)"},
        {"any other answer", {{}, {}, 500, -1, false}, "", "Push error (hr=$80004005)"},
    };
    // Each case uses its own server and encoder, so a refusal in one case cannot affect the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cause);
        test::FakePushServer server(c.options);
        PushingEncoder pusher(m_services, static_cast<std::uint16_t>(server.port()));
        pusher.converter()->WriteString(QStringLiteral("Push_Username"), QStringLiteral("station"));
        pusher.converter()->WriteString(QStringLiteral("Push_Password"), QStringLiteral("s3cret"));
        // Only the unknown-template case sends "template" as the alias clone; the others send an
        // empty one.
        pusher.converter()->WriteString(QStringLiteral("Push_AliasClone"),
                                        QLatin1String(c.aliasClone));
        pusher.encoder->Load(*pusher.section);
        pusher.encoder->Start(DefaultPCMFormat);
        // The wait ends as soon as the writer stops connecting, whether the answer was a success
        // or a refusal.
        ASSERT_TRUE(pusher.encodeUntil([&] { return !pusher.writer().Connecting(); }));
        EXPECT_EQ(pusher.encoder->GetStatus(), QStringLiteral("Error"));
        EXPECT_EQ(pusher.encoder->GetStatusText(), QLatin1String(c.error));
        // After a refusal the writer's push sink is closed, not left half open.
        EXPECT_FALSE(pusher.writer().IsOpen());
        pusher.encoder->Stop();
    }
}

TEST_F(WmaEncoderPushTest, AnAddressTheSinkCannotUseFailsTheOpenAtOnce)
{
    // The port is never used: the empty mount set below makes the open fail before any connection
    // attempt.
    PushingEncoder pusher(m_services, test::freeLoopbackPort());
    pusher.converter()->WriteString(QStringLiteral("Push_Mount"), QString());
    pusher.encoder->Load(*pusher.section);
    pusher.encoder->Start(DefaultPCMFormat);
    // The failure does not make Start fail: the encoder stays active and shows the error in its
    // status instead.
    EXPECT_TRUE(pusher.encoder->IsActive()) << "the converter counts as open";
    EXPECT_FALSE(pusher.writer().Connecting());
    EXPECT_FALSE(pusher.writer().IsOpen());
    // PushResult holds the raw code, and the status text repeats it as lower-case hex after
    // "hr=$".
    EXPECT_EQ(pusher.writer().PushResult(), 0x80072EE6u);
    EXPECT_EQ(pusher.encoder->GetStatus(), QStringLiteral("Error"));
    EXPECT_EQ(pusher.encoder->GetStatusText(),
              QStringLiteral("Push error. Invalid connection arguments. (hr=$80072ee6)"));
    pusher.encoder->Stop();
}

TEST_F(WmaEncoderPushTest, AServerThatNeverAnswersTimesOutAfterThirtySecondsByTheClock)
{
    // The listener accepts nothing on its port, so the connection attempt hangs until the
    // encoder's own timeout ends it.
    test::SilentListener silent;
    PushingEncoder pusher(m_services, silent.port());
    // AutoStartTime 3 sets how many timer ticks pass after the error before the encoder starts
    // again.
    pusher.section->WriteInteger(QStringLiteral("AutoStartTime"), 3);
    pusher.encoder->Load(*pusher.section);
    pusher.encoder->Start(DefaultPCMFormat);
    EXPECT_TRUE(pusher.writer().Connecting());

    // At 29999 ms of manual clock the tick still finds the writer connecting: the timeout is not
    // yet due.
    m_clock.advance(29999);
    m_timers.tick();
    EXPECT_TRUE(pusher.writer().Connecting());
    EXPECT_EQ(pusher.encoder->GetStatus(), QStringLiteral("Connecting"));
    // The one extra millisecond reaches 30000 ms, and the next tick ends the attempt with the
    // timeout error.
    m_clock.advance(1);
    m_timers.tick();
    EXPECT_FALSE(pusher.writer().Connecting());
    EXPECT_FALSE(pusher.writer().IsOpen()) << "the push sink is released";
    EXPECT_EQ(pusher.writer().PushResult(), 0x80004005u);
    EXPECT_EQ(pusher.encoder->GetStatus(), QStringLiteral("Error"));
    EXPECT_EQ(pusher.encoder->GetStatusText(), QStringLiteral("Push connection timed out"));

    // Recovery: the start time after the error showed.
    m_timers.tick();
    // This is the second of three ticks after the error; with AutoStartTime 3, only the third
    // starts the writer connecting again.
    m_timers.tick();
    EXPECT_FALSE(pusher.writer().Connecting());
    m_timers.tick();
    EXPECT_TRUE(pusher.writer().Connecting());
    pusher.encoder->Stop();
}

TEST_F(WmaEncoderPushTest, EachWriterHasItsOwnConnectionState)
{
    // One server accepts with default options while the other answers every setup with a refusal.
    test::FakePushServer good({});
    test::FakePushServer bad({{}, {}, 500, -1, false});
    PushingEncoder first(m_services, static_cast<std::uint16_t>(good.port()));
    PushingEncoder second(m_services, static_cast<std::uint16_t>(bad.port()));
    first.encoder->Load(*first.section);
    second.encoder->Load(*second.section);
    first.encoder->Start(DefaultPCMFormat);
    second.encoder->Start(DefaultPCMFormat);
    // The refused encoder is settled first, so any shared state would already have spoiled the
    // good one before its checks.
    ASSERT_TRUE(second.encodeUntil([&] { return !second.writer().Connecting(); }));
    ASSERT_TRUE(first.encodeUntil([&] { return first.writer().Active(); }));
    first.encodeTone(20);
    EXPECT_EQ(first.encoder->GetStatus(), QStringLiteral("Encoding"));
    EXPECT_TRUE(first.encoder->converter().GetLastError().isEmpty());
    EXPECT_EQ(second.encoder->GetStatus(), QStringLiteral("Error"));
    // A positive SampleTime shows the good writer really wrote audio and did not merely report
    // itself active.
    EXPECT_GT(first.writer().SampleTime(), 0.0);
    first.encoder->Stop();
    second.encoder->Stop();
}

TEST_F(WmaEncoderPushTest, AFailureAfterTheServerAnsweredReleasesEveryOutput)
{
    test::FakePushServer server({});
    // The pull port is taken while it is still free and then used in two sessions, to show the
    // first session gave it back.
    const std::uint16_t port = test::freeLoopbackPort();
    PushingEncoder pusher(m_services, static_cast<std::uint16_t>(server.port()));
    const ConfigDocPtr converter = pusher.converter();
    // Push, pull and archive are all enabled, so a single failure must release every one of them.
    converter->WriteBool(QStringLiteral("UsePull"), true);
    converter->WriteString(QStringLiteral("Pull_Address"), QStringLiteral("127.0.0.1"));
    converter->WriteInteger(QStringLiteral("Pull_Port"), port);
    converter->WriteBool(QStringLiteral("MustArchiveStream"), true);
    // A folder that cannot be made: its parent is a file.
    converter->WriteString(QStringLiteral("ArchiveFile"), QStringLiteral("/dev/null/take.wma"));
    // SplitType 1 is set together with the archive file in every archiving test here.
    converter->WriteInteger(QStringLiteral("SplitType"), 1);
    pusher.encoder->Load(*pusher.section);
    pusher.encoder->Start(DefaultPCMFormat);
    // The push itself succeeds; the failure comes afterwards, when writing begins and the archive
    // file cannot be created.
    ASSERT_TRUE(pusher.encodeUntil([&] { return !pusher.writer().Connecting(); }));
    EXPECT_EQ(pusher.encoder->GetStatus(), QStringLiteral("Error"));
    EXPECT_TRUE(pusher.encoder->GetStatusText().startsWith(
        QLatin1String("BeginWriting on IWMWriter failed: Cannot create the archive file")))
        << pusher.encoder->GetStatusText().toStdString();
    // The open writer is closed again, and with it the pull listener on port.
    EXPECT_FALSE(pusher.writer().IsOpen());

    // The pull port is free again.
    PushingEncoder next(m_services, static_cast<std::uint16_t>(server.port()));
    // This session uses pull only, with the same server port and pull port as the failed one.
    next.converter()->WriteBool(QStringLiteral("UsePush"), false);
    next.converter()->WriteBool(QStringLiteral("UsePull"), true);
    next.converter()->WriteString(QStringLiteral("Pull_Address"), QStringLiteral("127.0.0.1"));
    next.converter()->WriteInteger(QStringLiteral("Pull_Port"), port);
    next.encoder->Load(*next.section);
    next.encoder->Start(DefaultPCMFormat);
    // Active right after Start means the pull port could be bound, which fails if the earlier
    // session still held it.
    EXPECT_TRUE(next.writer().Active()) << next.encoder->converter().GetLastError().toStdString();
    next.encoder->Stop();
    pusher.encoder->Stop();
}

} // namespace
} // namespace kelvo
