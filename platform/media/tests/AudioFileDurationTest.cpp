/*
 * Checks readAudioFileDuration against tones generated in WAV, MP3 and Ogg: each must report the
 * tone's length to within 50 ms. A missing file, bytes that are not audio, and an MP3-named file
 * whose only content is two frame headers must all give no length.
 */
#include "platform/media/AudioFileDuration.h"

#include "platform/media/tests/AudioFixtures.h"

#include <QFile>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

using test::AudioFixtures;

class AudioFileDurationTest : public ::testing::TestWithParam<const char*>
{
};

TEST_P(AudioFileDurationTest, LengthFromTheHeaderIsTheTrueLength)
{
    const QString path = AudioFixtures::instance().tone(QString::fromLatin1(GetParam()));
    const std::optional<double> seconds = readAudioFileDuration(path);
    ASSERT_TRUE(seconds.has_value());
    EXPECT_NEAR(*seconds, AudioFixtures::kToneSeconds, 0.05);
}

INSTANTIATE_TEST_SUITE_P(Formats, AudioFileDurationTest, ::testing::Values("wav", "mp3", "ogg"));

TEST(AudioFileDuration, NoLengthForMissingOrForeignFiles)
{
    EXPECT_FALSE(readAudioFileDuration(AudioFixtures::instance().missing()));
    EXPECT_FALSE(readAudioFileDuration(AudioFixtures::instance().damaged()));
}

TEST(AudioFileDuration, StraySyncPatternsAreNoMpegAudio)
{
    // Two 128 kbit/s frame headers where the first one's length says, then nothing more.
    QByteArray bytes(2000, '\0');
    // The second header is written at offset 417, where the first frame's length points. The rest
    // of the 2000 bytes stay zero, so the test holds that two chained headers alone are not taken
    // as MPEG audio.
    bytes.replace(0, 4, QByteArray("\xFF\xFB\x90\x00", 4));
    bytes.replace(417, 4, QByteArray("\xFF\xFB\x90\x00", 4));
    const QString path = AudioFixtures::instance().folder() + QStringLiteral("/stray.mp3");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    EXPECT_FALSE(readAudioFileDuration(path));
}

} // namespace
} // namespace kelvo
