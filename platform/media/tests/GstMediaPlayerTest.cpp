/*
 * Runs GstMediaPlayer for real against generated tones, ticking in real time until the player
 * reports each expected state. The tests cover loading and length, a cue-in seek before play(),
 * the end of the file, stop, a seek while playing, files that cannot be played, unloading, six
 * players at once, and the volume curve measured in written audio. They also check that the
 * factory reads its output from the environment.
 */
#include "platform/media/GstMediaPlayer.h"

#include "platform/core/Clock.h"
#include "platform/core/Error.h"
#include "platform/media/GstMediaPlayerFactory.h"
#include "platform/media/tests/AudioFixtures.h"
#include "platform/media/tests/RealTimeTicks.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

using test::AudioFixtures;
using test::tickUntil;

// With sync=true the fakesink consumes audio at the clock's pace, so positions advance in real
// time while nothing is heard.
const QString kPacedSink = QStringLiteral("fakesink sync=true");

class GstMediaPlayerFormatTest : public ::testing::TestWithParam<const char*>
{
protected:
    QString tone() const { return AudioFixtures::instance().tone(QString::fromLatin1(GetParam())); }

    SystemClock m_clock;
    // Each test gets a fresh player; the constructor already checks that the output can be built.
    GstMediaPlayer m_player{kPacedSink};
};

TEST_P(GstMediaPlayerFormatTest, LoadedFileIsStoppedAtZeroAndLearnsItsTrueLength)
{
    m_player.setUrl(tone());
    EXPECT_EQ(m_player.playState(), PlayState::Stopped);
    // Read straight after setUrl, before any preroll: a new file reads 0 and Stopped.
    EXPECT_EQ(m_player.position(), 0.0);
    // The length arrives only with the preroll, so the test polls until it is known.
    ASSERT_TRUE(tickUntil(m_clock, [&] { return m_player.duration() > 0.0; }));
    EXPECT_NEAR(m_player.duration(), AudioFixtures::kToneSeconds, 0.05);
    EXPECT_EQ(m_player.playState(), PlayState::Stopped);
    EXPECT_TRUE(m_player.lastError().isEmpty());
}

TEST_P(GstMediaPlayerFormatTest, CueInSeekBeforePlayStartsThereAndTheEndRewinds)
{
    m_player.setUrl(tone());
    m_player.setPosition(2.0);
    // The held target reads back at once, before the pipeline has done anything.
    EXPECT_EQ(m_player.position(), 2.0);
    const std::int64_t playedAt = m_clock.nowMs();
    m_player.play();

    // The lowest position seen while starting must not drop below the cue-in point; any lower
    // value would mean the file began playing from 0.
    double lowest = m_player.position();
    ASSERT_TRUE(tickUntil(m_clock, [&] {
        lowest = std::min(lowest, m_player.position());
        return m_player.playState() == PlayState::Playing;
    }));
    const double sincePlay = double(m_clock.nowMs() - playedAt) / 1000.0;
    const double first = m_player.position();
    EXPECT_GE(lowest, 1.99) << "audio from before the cue-in point was played";
    EXPECT_GE(first, 1.99);
    // The position cannot run ahead of the cue-in point plus the time since play(), with 0.15 s of
    // slack.
    EXPECT_LE(first, 2.0 + sincePlay + 0.15);
    const double length = m_player.duration();
    EXPECT_NEAR(length, AudioFixtures::kToneSeconds, 0.05);

    ASSERT_TRUE(tickUntil(m_clock, [&] { return m_player.playState() == PlayState::Stopped; }));
    // The end of the file rewinds to 0 and keeps the length learned earlier.
    EXPECT_EQ(m_player.position(), 0.0);
    EXPECT_EQ(m_player.duration(), length);
    EXPECT_TRUE(m_player.lastError().isEmpty());

    const std::int64_t replayedAt = m_clock.nowMs();
    m_player.play();
    ASSERT_TRUE(tickUntil(m_clock, [&] { return m_player.playState() == PlayState::Playing; }));
    // After the end, a new play() starts at 0, so the position is at most the time elapsed since
    // play() plus the slack.
    EXPECT_LE(m_player.position(), double(m_clock.nowMs() - replayedAt) / 1000.0 + 0.15)
        << "a new start after the end begins at the start";
}

INSTANTIATE_TEST_SUITE_P(Formats, GstMediaPlayerFormatTest, ::testing::Values("wav", "mp3", "ogg"));

TEST(GstMediaPlayer, StopRewindsAndKeepsTheFileAndItsLength)
{
    SystemClock clock;
    GstMediaPlayer player(kPacedSink);
    player.setUrl(AudioFixtures::instance().tone(QStringLiteral("mp3")));
    player.play();
    // Playing at least 0.5 s shows the audio really advanced before the stop.
    ASSERT_TRUE(tickUntil(clock, [&] { return player.position() >= 0.5; }));
    EXPECT_EQ(player.playState(), PlayState::Playing);
    const double length = player.duration();

    player.stop();
    EXPECT_EQ(player.playState(), PlayState::Stopped);
    EXPECT_EQ(player.position(), 0.0);
    // Over three further ticks, late bus messages must not move the player away from a stopped
    // state at 0 with its length kept.
    for (int tick = 0; tick < 3; ++tick) {
        clock.sleepFor(test::kTickMs);
        EXPECT_EQ(player.playState(), PlayState::Stopped);
        EXPECT_EQ(player.position(), 0.0);
        EXPECT_EQ(player.duration(), length);
    }

    const std::int64_t playedAt = clock.nowMs();
    player.play();
    ASSERT_TRUE(tickUntil(clock, [&] { return player.playState() == PlayState::Playing; }));
    EXPECT_LE(player.position(), double(clock.nowMs() - playedAt) / 1000.0 + 0.15);
}

TEST(GstMediaPlayer, SeekWhilePlayingKeepsPlaying)
{
    SystemClock clock;
    GstMediaPlayer player(kPacedSink);
    player.setUrl(AudioFixtures::instance().tone(QStringLiteral("ogg")));
    player.play();
    ASSERT_TRUE(tickUntil(clock, [&] { return player.playState() == PlayState::Playing; }));
    player.setPosition(1.5);
    // The target reads back at once while the flushing seek is still in flight.
    EXPECT_EQ(player.position(), 1.5);
    for (int tick = 0; tick < 5; ++tick) {
        // The seek's pause is never reported as anything other than Playing, and the position must
        // not fall back below the target.
        EXPECT_EQ(player.playState(), PlayState::Playing);
        EXPECT_GE(player.position(), 1.49);
        clock.sleepFor(test::kTickMs);
    }
}

TEST(GstMediaPlayer, FilesThatCannotBePlayedAreUndefinedWithAnError)
{
    SystemClock clock;
    for (const QString& url :
         {AudioFixtures::instance().damaged(), AudioFixtures::instance().missing()}) {
        SCOPED_TRACE(url.toStdString());
        GstMediaPlayer player(kPacedSink);
        player.setUrl(url);
        player.play();
        // A missing file usually fails inside setUrl, while the damaged one may fail only after
        // the decoder has looked at it, so the test polls until the player reads Undefined.
        ASSERT_TRUE(tickUntil(clock, [&] { return player.playState() == PlayState::Undefined; }));
        EXPECT_FALSE(player.lastError().isEmpty());
        EXPECT_EQ(player.position(), 0.0);
        EXPECT_EQ(player.duration(), 0.0);
        clock.sleepFor(test::kTickMs);
        EXPECT_EQ(player.playState(), PlayState::Undefined);

        // The next file plays as if nothing had happened.
        player.setUrl(AudioFixtures::instance().tone(QStringLiteral("wav")));
        // setUrl clears the previous file's error before anything else happens.
        EXPECT_TRUE(player.lastError().isEmpty());
        player.play();
        EXPECT_TRUE(tickUntil(clock, [&] { return player.playState() == PlayState::Playing; }));
    }
}

TEST(GstMediaPlayer, EmptyUrlUnloads)
{
    SystemClock clock;
    GstMediaPlayer player(kPacedSink);
    player.setUrl(AudioFixtures::instance().tone(QStringLiteral("wav")));
    player.play();
    ASSERT_TRUE(tickUntil(clock, [&] { return player.playState() == PlayState::Playing; }));
    player.setUrl(QString());
    // After unloading, the player reads Undefined with no length and no position.
    EXPECT_EQ(player.playState(), PlayState::Undefined);
    EXPECT_EQ(player.duration(), 0.0);
    EXPECT_EQ(player.position(), 0.0);
}

TEST(GstMediaPlayer, SixPlayersPlayAtOnce)
{
    SystemClock clock;
    const char* formats[] = {"wav", "mp3", "ogg", "wav", "mp3", "ogg"};
    // Each player builds its own pipeline and sink instance, so all six run side by side.
    std::vector<std::unique_ptr<GstMediaPlayer>> players;
    for (const char* format : formats) {
        players.push_back(std::make_unique<GstMediaPlayer>(kPacedSink));
        players.back()->setUrl(AudioFixtures::instance().tone(QString::fromLatin1(format)));
        players.back()->play();
    }
    ASSERT_TRUE(tickUntil(clock, [&] {
        return std::all_of(players.begin(), players.end(),
                           [](auto& p) { return p->playState() == PlayState::Playing; });
    }));
    std::vector<double> before;
    for (auto& p : players)
        before.push_back(p->position());
    for (int tick = 0; tick < 5; ++tick)
        clock.sleepFor(test::kTickMs);
    for (std::size_t i = 0; i < players.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(players[i]->playState(), PlayState::Playing);
        // Five ticks have passed, so every player must have advanced by more than 0.2 s.
        EXPECT_GT(players[i]->position(), before[i] + 0.2);
    }
}

// Plays the WAV tone at the given volume into a raw file and measures it with sox.
double measuredRms(int volume)
{
    // A separate raw file is written for each volume, inside the fixture folder.
    const QString raw =
        AudioFixtures::instance().folder() + QStringLiteral("/volume-%1.raw").arg(volume);
    {
        // Our own descriptor: a file sink would truncate its file when the end rewinds.
        QFile file(raw);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        SystemClock clock;
        // Converts the audio to 16-bit stereo at 44.1 kHz and writes it to the file's descriptor,
        // so the bytes on disk are exactly the audio after the volume element.
        GstMediaPlayer player(
            QStringLiteral("audioconvert ! audio/x-raw,format=S16LE,rate=44100,channels=2 ! "
                           "fdsink fd=%1")
                .arg(file.handle()));
        player.setVolume(volume);
        player.setUrl(AudioFixtures::instance().tone(QStringLiteral("wav")));
        player.play();
        // Stopped after Playing means the end of the file was reached and the whole tone has
        // passed through the sink.
        EXPECT_TRUE(tickUntil(clock, [&] { return player.playState() == PlayState::Stopped; }));
    }
    // 3.0 s × 44 100 frames × 4 bytes (two 16-bit channels) gives 529 200 bytes. The check allows
    // 99 %, which is 523 908 bytes.
    const qint64 expectedBytes = qint64(AudioFixtures::kToneSeconds * 44100) * 4;
    EXPECT_GE(QFileInfo(raw).size(), expectedBytes * 99 / 100) << "the whole file was written";

    const QString stat =
        test::runTool(QStringLiteral("sox"),
                      {QStringLiteral("-t"), QStringLiteral("raw"), QStringLiteral("-r"),
                       QStringLiteral("44100"), QStringLiteral("-e"), QStringLiteral("signed"),
                       QStringLiteral("-b"), QStringLiteral("16"), QStringLiteral("-c"),
                       QStringLiteral("2"), raw, QStringLiteral("-n"), QStringLiteral("stat")});
    const auto match =
        QRegularExpression(QStringLiteral("RMS\\s+amplitude:\\s+([0-9.eE+-]+)")).match(stat);
    EXPECT_TRUE(match.hasMatch()) << stat.toStdString();
    return match.captured(1).toDouble();
}

TEST(GstMediaPlayer, VolumeFollowsTheCubicCurveIntoTheAudio)
{
    const double full = measuredRms(100);
    // A sine with a peak of 0.5 has an RMS of 0.5/√2, about 0.354.
    EXPECT_NEAR(full, AudioFixtures::kToneAmplitude / std::sqrt(2.0), 0.01);

    // Half volume plays at (1/2)^3 of the amplitude, about -18 dB.
    const double half = measuredRms(50);
    // 20·log10(0.125) is about -18.06 dB, and the measured ratio must land within 0.5 dB of it.
    EXPECT_NEAR(20.0 * std::log10(half / full), 20.0 * std::log10(0.125), 0.5);

    // Volume 0 must produce practically silent audio.
    EXPECT_LT(measuredRms(0), 1e-4);
}

TEST(GstMediaPlayerFactory, TakesTheOutputFromTheEnvironment)
{
    const QByteArray saved = qgetenv(GstMediaPlayerFactory::kSinkVariable);
    // The variable's value must come back exactly as the description.
    qputenv(GstMediaPlayerFactory::kSinkVariable, "fakesink sync=true");
    EXPECT_EQ(GstMediaPlayerFactory::fromEnvironment().sinkDescription(), kPacedSink);
    qunsetenv(GstMediaPlayerFactory::kSinkVariable);
    EXPECT_EQ(GstMediaPlayerFactory::fromEnvironment().sinkDescription(),
              QStringLiteral("autoaudiosink"));
    // Puts back the variable's previous content so later tests see the same environment.
    qputenv(GstMediaPlayerFactory::kSinkVariable, saved);

    GstMediaPlayerFactory factory(kPacedSink);
    auto player = factory.createPlayer();
    player->setUrl(AudioFixtures::instance().tone(QStringLiteral("wav")));
    // A player from the factory loads a file and reads Stopped like one built directly.
    EXPECT_EQ(player->playState(), PlayState::Stopped);

    // The bad description is caught when createPlayer builds the player, whose constructor throws
    // Error.
    EXPECT_THROW(GstMediaPlayerFactory(QStringLiteral("nosuchsink ! !")).createPlayer(), Error);
}

} // namespace
} // namespace kelvo
