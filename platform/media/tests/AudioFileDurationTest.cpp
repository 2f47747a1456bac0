#include "platform/media/AudioFileDuration.h"
#include "platform/media/tests/AudioFixtures.h"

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

} // namespace
} // namespace kelvo
