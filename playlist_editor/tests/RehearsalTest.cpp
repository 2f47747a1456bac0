/*
 * Tests rehearsal playback on simulated players and a simulated clock. A log records every call
 * with its time, so tests read when each file was given to a player (SetUrl) and when it seeked
 * (SetPosition). start() builds the fixture, adds each row's audio to the catalogue, sets the
 * playlist and the jump, and presses Start. Each tick advances the simulated time by 100 ms, as
 * the 40-tick fade-in over 4 s shows. Levels run from 0 to 1000, and players are numbered from 1.
 */
#include "platform/dbase/Cursor.h"
#include "platform/media/MediaPlayer.h"
#include "playlist_editor/tests/EditorFixture.h"
#include "testsupport/media/SimulatedMediaLog.h"

#include <QFile>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

using test::EditorFixture;
using Kind = SimulatedMediaCall::Kind;

AudioItem item(const QString& title, const QString& time, const QString& type = "Music")
{
    // The artist is "Artist " plus the title. The file name is the title in lower case, as
    // next.mp3 and live_feed.mp3 show.
    return EditorFixture::item("Artist " + title, title, time, type);
}

class Rehearsing : public ::testing::Test
{
protected:
    explicit Rehearsing(std::vector<AudioItem> items = {}) : fixture(std::move(items)) {}

    void start(const std::vector<AudioItem>& rows, int jump)
    {
        fixture.start();
        for (const AudioItem& row : rows)
            fixture.addAudio(row);
        fixture.setPlaylist(rows);
        fixture.engine->setJump(jump);
        fixture.engine->VrDemoButtonStartClick();
    }

    // (time, file) of each file the players were given.
    std::vector<std::pair<std::int64_t, QString>> starts() const
    {
        std::vector<std::pair<std::int64_t, QString>> out;
        // section('/', -1) keeps only the file name of each URL.
        for (const SimulatedMediaCall& call : fixture.players.log().calls()) {
            if (call.kind == Kind::SetUrl)
                out.emplace_back(call.atMs, call.url.section('/', -1));
        }
        return out;
    }

    std::vector<std::pair<std::int64_t, double>> seeks(int player) const
    {
        std::vector<std::pair<std::int64_t, double>> out;
        // Only the calls of the given player are read.
        for (const SimulatedMediaCall& call : fixture.players.log().callsOf(player)) {
            if (call.kind == Kind::SetPosition)
                out.emplace_back(call.atMs, call.value);
        }
        return out;
    }

    EditorFixture fixture;
};

TEST_F(Rehearsing, AJumpPlaysTheFirstAndTheLastSecondsOfEachItem)
{
    AudioItem first = item("Long", "00:04:00");
    first.fadeInPos = "00:00:05";
    first.fadeOutPos = "00:03:30";
    first.fadeInSp = "2";
    start({first, item("Next", "00:03:00")}, 10);
    fixture.tick(300);
    const auto jumps = seeks(1);
    ASSERT_EQ(jumps.size(), 2);
    // At time 0 the player seeks to the 5 s cue-in.
    EXPECT_EQ(jumps[0], (std::pair<std::int64_t, double>{0, 5.0}));
    // The fade-in ends after 2 s; the jump waits for it and for 15 s.
    EXPECT_NEAR(jumps[1].first, 10100, 200);
    // The jump target is the 210 s cue-out minus the 10 s jump.
    EXPECT_EQ(jumps[1].second, 200.0);
    const auto files = starts();
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files[1].second, "next.mp3");
    // The next file starts about 9.5 s after the jump.
    EXPECT_NEAR(files[1].first, jumps[1].first + 9500, 200);
}

TEST_F(Rehearsing, FadesRampOverTheirLengthsAndALengthOfZeroMeansFullLevel)
{
    AudioItem ramp = item("Ramp", "00:00:20");
    ramp.fadeOutPos = "00:00:12";
    ramp.fadeInSp = "4";
    ramp.fadeOutSp = "5";
    AudioItem flat = item("Flat", "00:00:30");
    flat.fadeOutPos = "00:00:10";
    // Ramp fades in over 4 s and out over 5 s, with a 12 s cue-out. Flat has no fade speeds and a
    // 10 s cue-out.
    start({ramp, flat, item("Last", "00:00:10")}, 0);
    const Rehearsal& rehearsal = fixture.engine->rehearsal();
    struct Sample
    {
        int level[2];
        bool plays[2];
    };
    std::vector<Sample> trace;
    // 600 ticks give a 60 s trace of both players' levels and play states, sampled after each
    // tick.
    for (int i = 0; i < 600; ++i) {
        fixture.tick();
        trace.push_back({{rehearsal.level(1), rehearsal.level(2)},
                         {rehearsal.player(1).playState() == PlayState::Playing,
                          rehearsal.player(2).playState() == PlayState::Playing}});
    }
    // This returns the index of the first sample from `from` on that holds the predicate, or
    // trace.size() if none does, which the ASSERT_LTs check.
    const auto firstFrom = [&](std::size_t from, auto holds) {
        for (std::size_t i = from; i < trace.size(); ++i)
            if (holds(trace[i]))
                return i;
        return trace.size();
    };

    // A fade-in over 4 s climbs 25 a tick.
    for (std::size_t k = 0; k < 40; ++k)
        ASSERT_EQ(trace[k].level[0], int(25 * (k + 1))) << k;
    // 40 ticks of 25 reach 1000.
    EXPECT_EQ(trace[40].level[0], 1000);

    // At the cue-out the next row starts on player 2 with no fade-in, at full
    // level at once, while player 1 fades out over 5 s, 20 a tick.
    const std::size_t second = firstFrom(0, [](const Sample& s) { return s.plays[1]; });
    ASSERT_LT(second, trace.size());
    // Tick 115 is about 11.5 s, just before Ramp's 12 s cue-out.
    EXPECT_NEAR(double(second), 115, 3);
    EXPECT_EQ(trace[second].level[1], 1000);
    for (std::size_t k = 0; k < 49; ++k) {
        // A 5 s fade-out is 50 ticks, so 1000 / 50 = 20 a tick. The 50th tick reaches 0 and stops
        // the player.
        ASSERT_EQ(trace[second + k].level[0], int(1000 - 20 * (k + 1))) << k;
        ASSERT_TRUE(trace[second + k].plays[0]) << k;
    }
    EXPECT_EQ(trace[second + 49].level[0], 0);
    EXPECT_FALSE(trace[second + 49].plays[0]);

    // With no fade-out the old item plays on at full level to the end of its
    // file, long past its cue-out, while the last row plays on player 1.
    const std::size_t third = firstFrom(second + 50, [](const Sample& s) { return s.plays[0]; });
    ASSERT_LT(third, trace.size());
    // 95 ticks is about 9.5 s into Flat, which has a 10 s cue-out.
    EXPECT_NEAR(double(third - second), 95, 3);
    const std::size_t ended = firstFrom(third, [](const Sample& s) { return !s.plays[1]; });
    ASSERT_LT(ended, trace.size());
    // Flat plays its whole 30 s file, 300 ticks after it started.
    EXPECT_NEAR(double(ended - second), 300, 3);
    for (std::size_t i = third; i < ended; ++i)
        ASSERT_EQ(trace[i].level[1], 1000) << i;
    EXPECT_EQ(trace[ended].level[1], 0);
}

TEST_F(Rehearsing, LookalikeRowsAllPlayAndTheLastRowPlaysOutToItsEnd)
{
    const AudioItem jingle = item("Jingle", "00:00:10");
    start({jingle, jingle, item("Last", "00:00:08")}, 0);
    // Late ticks still advance once the mark is passed.
    fixture.tick(100, 300);
    const auto files = starts();

    ASSERT_EQ(files.size(), 3);
    EXPECT_EQ(files[0].second, "jingle.mp3");
    EXPECT_EQ(files[1].second, "jingle.mp3");
    EXPECT_EQ(files[2].second, "last.mp3");
    // With no cue-out each item moves on 0.7 s before its end, at 10 − 0.7 = 9.3 s. The third file
    // starts at twice that.
    EXPECT_NEAR(files[1].first, 9300, 300);
    EXPECT_NEAR(files[2].first, 18600, 600);
    EXPECT_FALSE(fixture.engine->rehearsal().running());
    EXPECT_FALSE(fixture.engine->rehearsal().anyPlaying());
    // Selection stays on the last row.
    EXPECT_EQ(fixture.selected(), 2);
    // The last item was not faded: it played to its end, then all went quiet.
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(fixture.engine->rehearsal().level(n), 0);
}

TEST_F(Rehearsing, ALiveBreakStopsTheChainAndStartSkipsIt)
{
    AudioItem liveBreak = item("Talk", "00:02:30", "Live");
    liveBreak.artist = "DJ Live Break";
    start({item("A", "00:00:10"), liveBreak, item("C", "00:00:10")}, 0);
    fixture.tick(150);
    // The chain stops at the live break after A, with the break selected.
    EXPECT_EQ(starts().size(), 1);
    EXPECT_EQ(fixture.selected(), 1);
    EXPECT_FALSE(fixture.engine->rehearsal().running());
    fixture.engine->VrDemoButtonStartClick();
    // Start on the break skips it and plays C.
    EXPECT_EQ(starts().back().second, "c.mp3");
    EXPECT_TRUE(fixture.engine->rehearsal().running());
    fixture.engine->VrDemoButtonStopClick();
    EXPECT_FALSE(fixture.engine->rehearsal().running());
    EXPECT_FALSE(fixture.engine->rehearsal().anyPlaying());
}

TEST_F(Rehearsing, MissingAndDamagedFilesStopTheChainWithAMessage)
{
    fixture.start();
    AudioItem missing = item("Missing", "00:00:10");
    missing.mpname = "nowhere.mp3";
    fixture.addAudio(item("A", "00:00:05"));
    // The missing row comes first, so Start reports it at once and nothing runs.
    fixture.setPlaylist({missing, item("A", "00:00:05"), missing});
    fixture.dialogs.expectNotice("The audio file was not found in the audio folders: nowhere.mp3");
    fixture.engine->VrDemoButtonStartClick();
    EXPECT_FALSE(fixture.engine->rehearsal().running());
    fixture.select(1);
    // Starting from row 1 plays the 5 s A, and the chain then reaches the missing row within 50
    // ticks. The notice is queued before those ticks.
    fixture.engine->VrDemoButtonStartClick();
    fixture.dialogs.expectNotice("The audio file was not found in the audio folders: nowhere.mp3");
    fixture.tick(50);
    EXPECT_FALSE(fixture.engine->rehearsal().running());
    // This confirms that both notices were shown.
    fixture.dialogs.verifyAllUsed();

    const QString damaged = fixture.audioFile("a.mp3");
    // The damaged file reports its open error after 300 ms, well within the 10 ticks.
    SimulatedMedia media;
    media.openError = "Could not determine type of stream.";
    media.openErrorDelayMs = 300;
    fixture.players.catalogue().add(damaged, media);
    fixture.select(1);
    fixture.engine->VrDemoButtonStartClick();
    fixture.dialogs.expectNotice("This audio file is damaged or can't be used: " + damaged);
    fixture.tick(10);
    EXPECT_FALSE(fixture.engine->rehearsal().running());
}

class Measuring : public Rehearsing
{
protected:
    // A Dynamic item with time 00:00:00 whose simulated player learns a 42 s length after 1.5 s.
    Measuring() : Rehearsing({item("Live Feed", "00:00:00", "Dynamic")})
    {
        SimulatedMedia media;
        media.durationSeconds = 42;
        media.durationDelayMs = 1500;
        fixture.players.catalogue().add(fixture.audioFile("live_feed.mp3"), media);
        fixture.start();
    }
};

TEST_F(Measuring, TheLengthGoesToTheMeasuredRowOnceThePlayerKnowsIt)
{
    fixture.setPlaylist({item("A", "00:01:00"), item("B", "00:01:00"), item("C", "00:01:00")});
    fixture.select(0);
    const auto rowA = fixture.engine->working()->recNo();
    fixture.editorDialogs.answerPick("Live Feed");
    fixture.engine->VrDemoNewItemClick();
    fixture.pump(); // places the row below A and starts measuring it silently
    EXPECT_EQ(fixture.artists(),
              (QStringList{"Artist A", "Artist Live Feed", "Artist B", "Artist C"}));
    EXPECT_TRUE(fixture.engine->rehearsal().measuring());
    // Measuring plays at level 0.
    EXPECT_EQ(fixture.engine->rehearsal().level(1), 0);
    // Editing waits while a player plays; the grid does not.
    fixture.engine->VrDemoMDownClick();
    fixture.tick(5);
    fixture.pump();
    EXPECT_TRUE(fixture.engine->rehearsal().measuring());
    fixture.engine->gotoRow(rowA);
    // The 5 and 15 ticks total 2 s, which passes the 1.5 s delay.
    fixture.tick(15);
    fixture.pump();
    EXPECT_FALSE(fixture.engine->rehearsal().measuring());
    // The 42 s goes to the measured row, even though A is now selected, and A keeps its own time.
    EXPECT_EQ(fixture.rows().at(1), "Artist Live Feed|Live Feed|00:00:42|00:00:00|0");
    EXPECT_EQ(fixture.rows().at(0), "Artist A|A|00:01:00|00:00:00|0");
    EXPECT_EQ(fixture.selected(), 0);
    EXPECT_FALSE(fixture.engine->rehearsal().anyPlaying());
}

TEST_F(Measuring, AMeasurementOfARowThatIsGoneIsDropped)
{
    fixture.setPlaylist({item("A", "00:01:00")});
    fixture.select(0);
    fixture.editorDialogs.answerPick("Live Feed");
    fixture.engine->VrDemoNewItemClick();
    ASSERT_TRUE(fixture.engine->rehearsal().measuring());
    dbase::Cursor& t = *fixture.engine->working();
    // The inserted row is the last one. Deleting it leaves the measurement no row, so the result
    // is dropped and the playlist stays as before.
    t.last();
    t.deleteRecord();
    t.first();
    fixture.tick(20);
    fixture.pump();
    EXPECT_FALSE(fixture.engine->rehearsal().measuring());
    EXPECT_EQ(fixture.rows(), (QStringList{"Artist A|A|00:01:00|00:00:00|0"}));
}

} // namespace
} // namespace kelvo
