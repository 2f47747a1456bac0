/*
 * Checks that stopping the MP3 encoder still delivers the audio it holds. The test streams 37
 * blocks of two tones to a local source recorder and stops the encoder, then writes what the
 * recorder kept to a file. That file is decoded with mpg123, checked for warnings and its decoded
 * frames counted.
 */
#include "broadcaster/engine/encoder/tests/StreamUntilStop.h"
#include "broadcaster/engine/mp3/TEncoder_mp3_plain.h"
#include "broadcaster/engine/mp3/tests/Mp3TestTools.h"
#include "broadcaster/engine/ogg/tests/OggTestTools.h"
#include "broadcaster/shell/settings/TConfigDoc_XML.h"
#include "testsupport/TestEnvironment.h"
#include "testsupport/peers/SourceRecorder.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

constexpr int kBlockFrames = 4410; // 100 ms
// 37 blocks of 4410 frames are 163170 frames, 3.7 s of audio.
constexpr int kBlocks = 37;
constexpr int kPatienceMs = 30000;

TEST(Mp3EncoderStopTest, AStopSendsWhatTheEncoderStillHeld)
{
    QDir().mkpath(test::suiteRoot());
    test::SourceRecorder server(kPatienceMs);
    test::ManualEncoderRig rig(QStringLiteral(KELVO_DRIVER_FOLDER));
    TConfigDoc_XML settings{QString()};
    const ConfigDocPtr section = settings.GetSection(QStringLiteral("Encoder0"));
    section->WriteInteger(QStringLiteral("ServerType"), TEncoder_mp3_base::kIcecast);
    section->GetSection(QStringLiteral("Converter"))
        ->WriteInteger(QStringLiteral("BitRate"), 128000);
    test::streamToLoopback(*section->GetSection(QStringLiteral("Streamer2")), server.port(),
                           QStringLiteral("/live"));

    TEncoder_mp3_plain encoder(rig.services);
    encoder.Load(*section);
    ASSERT_TRUE(test::streamUntilStop(
        encoder, kBlocks,
        [](int block) { return test::twoToneBlock(kBlockFrames, block * kBlockFrames); },
        kPatienceMs));

    const QString file = test::suiteRoot() + QStringLiteral("/heard.mp3");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // The recorder's bytes are saved to a file so mpg123 can read them.
    out.write(server.ended());
    out.close();
    const QString wav = file + QStringLiteral(".wav");
    const test::ToolRun decode = test::runTool(QStringLiteral("mpg123"), {"-w", wav, file});
    ASSERT_EQ(decode.exitCode, 0) << decode.output.toStdString();
    // Any warning from the decoder fails the test, whatever frame it concerns.
    EXPECT_FALSE(decode.output.contains(QLatin1String("warning"), Qt::CaseInsensitive))
        << decode.output.toStdString();
    // A decoder adds the encoder's delay and never takes audio away: the
    // whole of what was fed is there.
    const test::DecodedWav decoded = test::analyseWav(wav);
    ASSERT_EQ(decoded.channels, 2);
    // At least 163170 frames must decode; fewer would mean audio held at the stop was lost.
    EXPECT_GE(decoded.frames, std::int64_t(kBlocks) * kBlockFrames);
}

} // namespace
} // namespace kelvo
