#include "dj_studio/tests/DjFixture.h"

#include <QDir>
#include <gtest/gtest.h>

namespace kelvo::test {
namespace {

// As GStreamer reports an MP3 file: its length 1.5 s after the file is set,
// audio 0.8 s after play.
constexpr std::int64_t kLengthKnownAfterMs = 1500;
constexpr std::int64_t kStartLatencyMs = 800;

std::vector<AudioItem> twoSongs()
{
    // Cue-out "00:00:00": to the end of the file.
    AudioItem first = DjFixture::item("Ann Arbor", "First Song", "first.mp3", 6);
    first.fadeOutSp = "1";
    AudioItem second = DjFixture::item("Bob Beat", "Second Song", "second.mp3", 8);
    return {first, second};
}

std::vector<SimulatedMediaCall> callsOf(const DjFixture& fx, int player,
                                        SimulatedMediaCall::Kind kind)
{
    std::vector<SimulatedMediaCall> found;
    for (const SimulatedMediaCall& call : fx.players.log().callsOf(player))
        if (call.kind == kind)
            found.push_back(call);
    return found;
}

TEST(DjSlowPlayers, RotationPlaysSlotOneToItsEndBeforeSlotTwo)
{
    DjFixture fx(twoSongs());
    fx.lateDurationsAndStartLatency(kLengthKnownAfterMs, kStartLatencyMs);
    DjEngine& engine = fx.start();
    fx.tick();
    fx.loadSlot(1, "First Song");
    fx.loadSlot(2, "Second Song");
    const std::int64_t startedAt = fx.clock.nowMs();
    engine.functionKey(1);
    const std::int64_t firstEnds = startedAt + kStartLatencyMs + 6000;
    fx.tick(100);

    // Slot 2 starts from half a second before slot 1's end, as the rounded
    // time to cue reaches zero, and not a tick earlier.
    const auto secondPlays = callsOf(fx, 2, SimulatedMediaCall::Kind::Play);
    ASSERT_EQ(secondPlays.size(), 1u);
    EXPECT_GE(secondPlays[0].atMs, firstEnds - 500);
    EXPECT_LE(secondPlays[0].atMs, firstEnds - 400);
    // Slot 1 stays at full level until then and is stopped only after its end.
    for (const auto& [atMs, volume] : fx.players.log().volumeTrace(1))
        if (atMs > startedAt + 100 && atMs < firstEnds - 500) {
            EXPECT_EQ(volume, 100) << "at " << atMs - startedAt << " ms";
        }
    const auto firstStops = callsOf(fx, 1, SimulatedMediaCall::Kind::Stop);
    ASSERT_FALSE(firstStops.empty());
    EXPECT_GE(firstStops.front().atMs, firstEnds - DjEngine::kTickMs);

    EXPECT_EQ(engine.slot(1).look, SlotLook::Played);
    EXPECT_EQ(engine.slot(2).deck, 2);
    EXPECT_EQ(fx.playLogRows(), (QStringList{"Ann Arbor|First Song|00:00:06|Music",
                                             "Bob Beat|Second Song|00:00:08|Music"}));
    EXPECT_EQ(fx.sendrix.songChanges.size(), 2);
    EXPECT_TRUE(fx.dialogs.errors.isEmpty());
}

TEST(DjSlowPlayers, TimeToCueNeverReadsZeroWhileTheLengthIsUnknown)
{
    DjFixture fx(twoSongs());
    fx.lateDurationsAndStartLatency(4000, 0);
    DjEngine& engine = fx.start();
    fx.loadSlot(1, "First Song");
    fx.loadSlot(2, "Second Song");
    engine.functionKey(1);
    for (int tick = 1; tick <= 50; ++tick) {
        fx.tick();
        ASSERT_EQ(engine.slot(2).deck, 0) << "tick " << tick;
    }
    EXPECT_EQ(engine.displays().toCuePoint, "00:00:06");
    EXPECT_EQ(engine.displays().timeToCue, "00:00:01");
}

TEST(DjSlowPlayers, FOneThenFTwoWithinATickEndOnTwoDecks)
{
    DjFixture fx(twoSongs());
    fx.lateDurationsAndStartLatency(kLengthKnownAfterMs, kStartLatencyMs);
    DjEngine& engine = fx.start();
    fx.tick();
    fx.loadSlot(1, "First Song");
    fx.loadSlot(2, "Second Song");
    engine.functionKey(1);
    fx.clock.advance(50);
    engine.functionKey(2);
    EXPECT_EQ(engine.slot(1).deck, 1);
    EXPECT_EQ(engine.slot(2).deck, 2);
    const auto firstUrls = callsOf(fx, 1, SimulatedMediaCall::Kind::SetUrl);
    const auto secondUrls = callsOf(fx, 2, SimulatedMediaCall::Kind::SetUrl);
    ASSERT_EQ(firstUrls.size(), 1u);
    ASSERT_EQ(secondUrls.size(), 1u);
    EXPECT_EQ(firstUrls[0].url, fx.audioFile("first.mp3"));
    EXPECT_EQ(secondUrls[0].url, fx.audioFile("second.mp3"));

    // Slot 2's start faded deck 1 out before slot 1 was ever heard: slot 1
    // is loaded again, neither logged nor announced.
    fx.tick(20);
    EXPECT_EQ(engine.slot(2).deck, 2);
    EXPECT_EQ(engine.slot(2).look, SlotLook::Playing);
    EXPECT_EQ(engine.slot(1).deck, 0);
    EXPECT_EQ(engine.slot(1).look, SlotLook::Loaded);
    EXPECT_EQ(engine.slot(1).record.caption, "First Song 00:00:06");
    EXPECT_EQ(fx.playLogRows(), QStringList{"Bob Beat|Second Song|00:00:08|Music"});
    EXPECT_EQ(fx.sendrix.songChanges.size(), 1);
}

TEST(DjSlowPlayers, APlayerStillStartingKeepsThePlaylistButtonsOff)
{
    DjFixture fx(twoSongs());
    fx.lateDurationsAndStartLatency(kLengthKnownAfterMs, kStartLatencyMs);
    DjEngine& engine = fx.start();
    fx.loadSlot(1, "First Song");
    engine.functionKey(1);
    fx.tick();
    EXPECT_FALSE(engine.displays().playlistButtonsEnabled);
    EXPECT_TRUE(engine.anyPlayerPlays());
    EXPECT_FALSE(engine.loadPlaylist(QDir(fx.root.folder()).filePath("playlists/any.djp")));
}

} // namespace
} // namespace kelvo::test
