/*
 * Runs a real capture side, encoder wrapper and TSendrix core on one manual source, so that one
 * pushed block can be followed from capture to both stored encoders. Two encoder entries naming
 * the built-in recording encoder are written into an in-memory settings section, and Load then
 * builds two encoders from them. After Start, the test pushes a square-wave block, runs the
 * pending main-loop work and checks that each encoder received the block unchanged, that the
 * levels read about 6, and that Save writes back the block size and count. The log is compared
 * whole, so any extra line, such as an error, fails the test.
 */
#include "broadcaster/engine/encoder/tests/RecordingEncoder.h"
#include "broadcaster/model/TSongInfo.h"
#include "broadcaster/shell/core/CaptureSide.h"
#include "broadcaster/shell/core/EncoderSide.h"
#include "broadcaster/shell/core/TSendrix.h"
#include "broadcaster/shell/settings/TConfigDoc_XML.h"
#include "broadcaster/streaming/http/HttpWorker.h"
#include "broadcaster/streaming/sources/StreamerFactory.h"
#include "platform/capture/ManualSource.h"
#include "platform/core/MainLoop.h"
#include "testsupport/TestEnvironment.h"

#include <QDir>
#include <cstring>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

// A block of full-scale/2 square wave: the level meter reads about 6.
QByteArray halfScale(int bytes)
{
    QByteArray block(bytes, Qt::Uninitialized);
    // Each 4-byte frame holds the same 16-bit sample twice, one per channel, alternating between
    // -16384 and 16384; 17640 bytes make exactly 4410 frames, so no byte is left uninitialized.
    for (int i = 0; i + 3 < bytes; i += 4) {
        const std::int16_t sample = (i / 4) % 2 ? 16384 : -16384;
        std::memcpy(block.data() + i, &sample, 2);
        std::memcpy(block.data() + i + 2, &sample, 2);
    }
    return block;
}

TEST(SendrixPipelineTest, StartCapturesAndFeedsEveryStoredEncoder)
{
    ManualClock clock;
    ManualMainLoop loop;
    ManualSource* source = nullptr;
    // The capture side and the encoder wrapper share this maker, and source ends up pointing at
    // the last source made.
    const CaptureSourceMaker makeSource = [&](int) {
        auto made = std::make_unique<ManualSource>();
        source = made.get();
        return made;
    };
    QStringList log;
    const auto logText = [&](const QString& text) { log << text; };
    HttpWorker http(loop);
    StreamerFactory streamers(clock, http);
    SendrixSides sides;
    sides.capture = std::make_unique<CaptureSide>(loop, makeSource, logText);
    auto wrapper = std::make_unique<TEncoders_wrapper>(
        test::suiteRoot() + QStringLiteral("/plugins"),
        std::vector<BuiltinPlugin>{{&test::recordingEncoderInfo, {}}}, streamers, loop, makeSource,
        logText);
    TEncoderList& encoders = wrapper->Encoders();
    sides.encoders = std::make_unique<EncoderSide>(std::move(wrapper));
    TSendrix core(QStringLiteral("Kelvo"), QStringLiteral("2.6.0"), clock,
                  test::suiteRoot() + QStringLiteral("/sendrix.log"), std::move(sides));

    TConfigDoc_XML settings(test::suiteRoot() + QStringLiteral("/sendrix.xml"));
    const ConfigDocPtr qor = settings.GetSection(QStringLiteral("Qor"));
    const ConfigDocPtr list = qor->GetSection(QStringLiteral("Encoders"));
    // The count and a GUID per entry are what Load reads to build the encoders.
    list->WriteInteger(QStringLiteral("Count"), 2);
    for (const char* name : {"Encoder0", "Encoder1"})
        list->GetSection(QLatin1String(name))
            ->WriteString(QStringLiteral("PluginGUID"),
                          QLatin1String(test::RecordingEncoder::kInfo.GUID));
    core.Load(*qor);
    ASSERT_EQ(encoders.Count(), 2);
    encoders.StartAll(DefaultPCMFormat);

    core.Start();
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->settings().blockBytes, 17640);
    source->push(halfScale(17640));
    // Captured data reaches the encoders through queued main-loop work, so nothing arrives until
    // the loop runs.
    loop.runPending();

    for (int i = 0; i < 2; ++i) {
        auto encoder = std::dynamic_pointer_cast<test::RecordingEncoder>(encoders.GetItem(i));
        EXPECT_EQ(encoder->received, halfScale(17640));
    }
    double left = 0, right = 0;
    core.GetLevels(left, right);
    EXPECT_NEAR(left, 6, 0.5);
    EXPECT_NEAR(right, 6, 0.5);

    core.Save(*qor);
    // Save stores the capture block size under SoundCapture as SampleSize.
    EXPECT_EQ(qor->GetSection(QStringLiteral("SoundCapture"))->ReadInteger("SampleSize", 0), 17640);
    EXPECT_EQ(list->ReadInteger(QStringLiteral("Count"), 0), 2);
    // Each encoder tells its start once; nothing else, no error, is logged.
    EXPECT_EQ(log.join('\n').toStdString(),
              "Encoder1: Encoder started: Unkown\nEncoder2: Encoder started: Unkown");
}

} // namespace
} // namespace kelvo
