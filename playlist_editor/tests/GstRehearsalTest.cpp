/*
 * Runs the rehearsal chain on real GStreamer players that play into a fake sink, using tone files
 * made with sox and lame. The fixture lists four catalogue items. Two of them get real MP3s of 3 s
 * and 2 s, one gets a file of repeated text, and the fourth's file is deleted. The engine runs on
 * the system clock, and run() drives it by calling the fade timer handler every 100 ms of wall
 * time until a condition holds. Because timing is real, positions are checked to within 0.3 s.
 */
#include "platform/core/Clock.h"
#include "platform/media/GstMediaPlayerFactory.h"
#include "platform/media/MediaPlayer.h"
#include "playlist_editor/tests/EditorFixture.h"
#include "testsupport/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

using test::EditorFixture;

// A tone of the given length as an MP3 made by sox and lame.
void makeMp3(const QString& path, int seconds, int frequency)
{
    // The WAV only carries the sine tone from sox to lame, which encodes it at 128 kbps. It is
    // removed once the MP3 exists.
    const QString wav = path + ".wav";
    QProcess sox;
    sox.start("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth",
                      QString::number(seconds), "sine", QString::number(frequency)});
    // A fatal assertion in this helper ends only makeMp3; the constructor that called it keeps
    // running.
    ASSERT_TRUE(sox.waitForFinished(30000));
    ASSERT_EQ(sox.exitCode(), 0) << sox.readAllStandardError().toStdString();
    QProcess lame;
    lame.start("lame", {"--quiet", "-b", "128", wav, path});
    ASSERT_TRUE(lame.waitForFinished(30000));
    ASSERT_EQ(lame.exitCode(), 0) << lame.readAllStandardError().toStdString();
    QFile::remove(wav);
}

class GstRehearsal : public ::testing::Test
{
protected:
    GstRehearsal()
        : fixture({EditorFixture::item("Tone", "First", "00:00:03"),
                   EditorFixture::item("Tone", "Second", "00:00:02"),
                   EditorFixture::item("Tone", "Broken", "00:00:03"),
                   EditorFixture::item("Tone", "Gone", "00:00:03")})
    {
        // File names are the item titles in lower case, as the expected messages in the second
        // test show.
        makeMp3(fixture.audioFile("first.mp3"), 3, 440);
        makeMp3(fixture.audioFile("second.mp3"), 2, 660);
        // 400 copies of a 24-byte sentence make a 9600-byte file that holds no audio, so the
        // player cannot open it.
        test::writeFile(fixture.audioFile("broken.mp3"),
                        QByteArray("this is no audio at all ").repeated(400));
        // Removing the file makes sure the Gone row has no file to find, even if an earlier run
        // left one.
        QFile::remove(fixture.audioFile("gone.mp3"));
        fixture.start(clock, players);
    }

    // Ticks the rehearsal every 100 ms of real time until done() or the time-out.
    bool run(const std::function<bool()>& done, int timeoutMs)
    {
        // done() is checked right after each tick, so a condition that already holds returns true
        // without any wait.
        const std::int64_t end = clock.nowMs() + timeoutMs;
        while (clock.nowMs() < end) {
            fixture.engine->TimerFadeTimer();
            if (done())
                return true;
            // qWait keeps the Qt event loop running between ticks.
            QTest::qWait(100);
        }
        return false;
    }

    SystemClock clock;
    // With sync=true the fake sink takes audio at playback speed, so positions advance in real
    // time without a sound device.
    GstMediaPlayerFactory players{QStringLiteral("fakesink sync=true")};
    EditorFixture fixture;
};

TEST_F(GstRehearsal, TheChainPlaysBothItemsInOrderAtTheirMoments)
{
    fixture.setPlaylist({fixture.items[0], fixture.items[1]});
    // A jump of 0 lets each item play through rather than only its first and last seconds.
    fixture.engine->setJump(0);
    fixture.engine->VrDemoButtonStartClick();
    Rehearsal& rehearsal = fixture.engine->rehearsal();
    MediaPlayer& first = rehearsal.player(1);
    MediaPlayer& second = rehearsal.player(2);
    ASSERT_TRUE(first.url().endsWith("first.mp3"));
    double firstAtSegue = -1;
    // The position of the first player is captured at the moment the second player is given
    // second.mp3, which is the segue. For a 3 s item that moves on 0.7 s early, the expected value
    // is 3 − 0.7 = 2.3.
    ASSERT_TRUE(run(
        [&] {
            if (second.url().endsWith("second.mp3") && firstAtSegue < 0)
                firstAtSegue = first.position();
            return firstAtSegue >= 0;
        },
        15000));
    // A row whose cue-out is not set moves on 0.7 s before its end.
    EXPECT_NEAR(firstAtSegue, 2.3, 0.3);
    ASSERT_TRUE(run([&] { return second.playState() == PlayState::Playing; }, 5000));
    // The last row plays to its end, then everything is stopped.
    double secondAtEnd = 0;
    // secondAtEnd keeps the last position read while the second player still played. The loop ends
    // once nothing plays.
    ASSERT_TRUE(run(
        [&] {
            if (second.playState() == PlayState::Playing)
                secondAtEnd = second.position();
            return !rehearsal.anyPlaying();
        },
        15000));
    EXPECT_NEAR(secondAtEnd, 2.0, 0.3);
    EXPECT_FALSE(rehearsal.running());
    // Selection stays on the last row that played, which is index 1.
    EXPECT_EQ(fixture.selected(), 1);
}

TEST_F(GstRehearsal, DamagedAndMissingFilesStopTheChainWithAMessage)
{
    fixture.setPlaylist({fixture.items[2], fixture.items[3]});
    fixture.engine->VrDemoButtonStartClick();
    // The notice is queued before ticking because the open failure is reported while the chain
    // runs, not at the click.
    fixture.dialogs.expectNotice("This audio file is damaged or can't be used: " +
                                 fixture.audioFile("broken.mp3"));
    ASSERT_TRUE(run([&] { return !fixture.engine->rehearsal().running(); }, 10000));
    fixture.dialogs.verifyAllUsed();
    fixture.select(1);
    // The notice names only the file name because no folder held the file.
    fixture.dialogs.expectNotice("The audio file was not found in the audio folders: gone.mp3");
    fixture.engine->VrDemoButtonStartClick();
    // This is checked right after the click, because the missing file stops the chain before
    // anything plays.
    EXPECT_FALSE(fixture.engine->rehearsal().anyPlaying());
}

} // namespace
} // namespace kelvo
