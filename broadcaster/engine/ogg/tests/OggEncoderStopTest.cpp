/*
 * Checks that stopping an Ogg encoder partway through a page still delivers a complete, terminated
 * stream to a loopback recording server. The test sets quality 4 in section Encoder0 and streams
 * to /live.ogg. It feeds 37 blocks of a 440 Hz tone through streamUntilStop, then cuts the
 * received bytes into Ogg pages. The last page must carry the end-of-stream flag, ogginfo must
 * accept the saved file without warnings, and oggdec must decode every fed frame back to a tone
 * near 440 Hz.
 */
#include "broadcaster/engine/encoder/tests/StreamUntilStop.h"
#include "broadcaster/engine/ogg/TEncoder_ogg.h"
#include "broadcaster/engine/ogg/tests/OggTestTools.h"
#include "broadcaster/shell/settings/TConfigDoc_XML.h"
#include "testsupport/TestEnvironment.h"
#include "testsupport/peers/SourceRecorder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

constexpr int kBlockFrames = 4410; // 100 ms
constexpr int kBlocks = 37;        // 3.7 s: the last page is only partly filled
// Passed both to the recorder and to streamUntilStop, so both use the same limit in milliseconds.
constexpr int kPatienceMs = 30000;

TEST(OggEncoderStopTest, AStopSendsTheLastPageAndTheEndOfTheStream)
{
    // The suite folder must exist before heard.ogg and its .wav are written into it.
    QDir().mkpath(test::suiteRoot());
    test::SourceRecorder server(kPatienceMs);
    test::ManualEncoderRig rig;
    TConfigDoc_XML settings{QString()};
    const ConfigDocPtr section = settings.GetSection(QStringLiteral("Encoder0"));
    section->GetSection(QStringLiteral("Converter"))->WriteFloat(QStringLiteral("Quality"), 4);
    test::streamToLoopback(*section->GetSection(QStringLiteral("Streamer")), server.port(),
                           QStringLiteral("/live.ogg"));

    TEncoder_ogg encoder(rig.services);
    encoder.Load(*section);
    ASSERT_TRUE(test::streamUntilStop(
        encoder, kBlocks,
        [](int block) { return test::toneBlock(440, kBlockFrames, block * kBlockFrames); },
        kPatienceMs));

    const QByteArray stream = server.ended();
    const QList<QByteArray> pages = test::oggPages(stream);
    ASSERT_FALSE(pages.isEmpty());
    // Byte 5 of an Ogg page header holds its flags; bit 0x04 marks the last page of a logical
    // stream.
    EXPECT_EQ(pages.last()[5] & 0x04, 0x04) << "the last page carries no end-of-stream mark";
    const QString file = test::suiteRoot() + QStringLiteral("/heard.ogg");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(stream);
    out.close();
    const test::ToolRun info = test::ogginfo(file);
    EXPECT_EQ(info.exitCode, 0) << info.output.toStdString();
    EXPECT_FALSE(info.output.contains(QLatin1String("WARNING"))) << info.output.toStdString();
    const QString wav = file + QStringLiteral(".wav");
    ASSERT_TRUE(test::oggdec(file, wav));
    // Every frame fed before the stop is heard: 16-bit stereo after a
    // 44-byte header.
    EXPECT_EQ((QFileInfo(wav).size() - 44) / 4, qint64(kBlocks) * kBlockFrames);
    // For example, 37 blocks of 4410 frames give 163170 frames, so the wav holds 44 + 652680
    // bytes. The frequency is measured over the middle of that audio.
    EXPECT_NEAR(test::toneFrequency(wav), 440.0, 5.0);
}

} // namespace
} // namespace kelvo
