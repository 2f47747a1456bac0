/*
 * Windowless scenario tests of the DJ engine on a DjFixture. Tests press function and drop keys,
 * load slots and the bed, and tick the manual clock. They then check decks, sliders, captions,
 * play log rows, song-change texts and the settings and playlist files. Ten 100 ms ticks make one
 * second. Sliders run 0 to 1000 and players receive slider / 10. A speed of s seconds moves 1000 /
 * (10 × s) a tick, e.g. 33 for the 3-second ManFade and DropFade.
 */
#include "dj_studio/tests/DjFixture.h"
#include "platform/core/LineFile.h"
#include "studio_common/IBroadcasterLink.h"
#include "studio_common/LibraryTable.h"
#include "studio_common/PlayLogTable.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace kelvo::test {
namespace {

// One character over the 23 a slot keeps, so captions show it cut to 23 characters plus "..".
const QString kLongTitle = QStringLiteral("A Title Of Twenty-Four!!"); // 24 characters

// The first item is 6 s long, with its cue-out at 4 s and a 2-second fade-out. The second is 8 s
// long and fades in over 5 s. The third, 60 s long, serves as the bed.
std::vector<AudioItem> library()
{
    AudioItem first = DjFixture::item("Ann Arbor", kLongTitle, "first.mp3", 6);
    first.fadeOutPos = "00:00:04";
    first.fadeOutSp = "2";
    AudioItem second = DjFixture::item("Bob Beat", "Second Song", "second.mp3", 8);
    second.fadeInSp = "5";
    AudioItem bed = DjFixture::item("Bed Band", "Music Bed Tune", "bed.mp3", 60);
    return {first, second, bed};
}

class DjScenario : public ::testing::Test
{
protected:
    // Started, the broadcaster link set up, slots 1 and 2 loaded.
    DjEngine& startWithTwoSlots()
    {
        DjEngine& engine = fx.start();
        fx.tick();
        fx.loadSlot(1, kLongTitle);
        fx.loadSlot(2, "Second Song");
        return engine;
    }

    DjFixture fx{library()};
};

// Rotation is off, so slot 1 simply ends. Once it is played the caption shows the full length
// again. Starting it a second time adds a second log row, yet only one song change is sent. Its
// duration of 4000 is the 4 s cue-out in milliseconds, and its album is the item's type.
TEST_F(DjScenario, SlotPlayedToItsEndAndStartedAgainLogsTwiceAndAnnouncesOnce)
{
    DjEngine& engine = fx.start();
    engine.setSlotRotation(false);
    fx.tick(); // the first tick sets up the broadcaster link
    ASSERT_TRUE(engine.broadcasterLinkOn());
    fx.loadSlot(1, kLongTitle);
    EXPECT_EQ(engine.slot(1).record.caption, "A Title Of Twenty-Four!.. 00:00:06");

    engine.functionKey(1);
    EXPECT_EQ(engine.slot(1).deck, 1);
    EXPECT_EQ(engine.slot(1).look, SlotLook::Playing);
    fx.tick(70); // past the end of the 6 s file and the release tick
    EXPECT_EQ(engine.slot(1).deck, 0);
    EXPECT_EQ(engine.slot(1).look, SlotLook::Played);
    EXPECT_EQ(engine.slot(1).record.caption, "A Title Of Twenty-Four!.. 00:00:06");

    engine.functionKey(1);
    EXPECT_EQ(engine.slot(1).deck, 1);
    const QStringList rows = fx.playLogRows();
    EXPECT_EQ(rows, QStringList(2, "Ann Arbor|A Title Of Twenty-Four!..|00:00:06|Music"));
    ASSERT_EQ(fx.sendrix.songChanges.size(), 1);
    EXPECT_EQ(fx.sendrix.songChanges[0],
              "&artist=Ann%20Arbor&title=A%20Title%20Of%20Twenty%2DFour%21%2E%2E&album=Music"
              "&duration=4000&filename=n%2Fa");
    EXPECT_TRUE(fx.dialogs.errors.isEmpty());
}

TEST_F(DjScenario, RotationStartsTheNextSlotWhenTheRemainingTimeReadsZero)
{
    DjEngine& engine = startWithTwoSlots();
    engine.functionKey(1);
    int ticks = 0;
    // Capped at 100 ticks. Until slot 2 starts, the remaining time must never read zero, since
    // reaching zero is what triggers rotation.
    while (engine.slot(2).deck == 0 && ticks < 100) {
        fx.tick();
        ++ticks;
        if (engine.slot(2).deck == 0) {
            EXPECT_NE(engine.displays().timeToCue, "00:00:00") << "tick " << ticks;
        }
    }
    // Cue-out at 4 s: the remaining time rounds to zero from 3.5 s on.
    EXPECT_EQ(ticks, 35);
    EXPECT_EQ(engine.slot(2).deck, 2);
    EXPECT_EQ(engine.currentSlot(), 2);
    EXPECT_TRUE(engine.deck(1).fadingOut);
    // Slot 1 fades out at its own speed (2 s: 50 a tick) while slot 2 fades in.
    fx.tick(20);
    EXPECT_EQ(engine.slot(1).deck, 0);
    EXPECT_EQ(engine.slot(1).look, SlotLook::Played);
    EXPECT_EQ(fx.playLogRows().size(), 2);
    EXPECT_EQ(fx.sendrix.songChanges.size(), 2);
}

// 50 ticks of 20 take the 5-second fade-in from 0 to 1000. The received volumes are cut to the
// expected length, so volumes given after the climb do not matter.
TEST_F(DjScenario, FadeInOfFiveSecondsClimbsTwentyATickToFullLevelInFiftyTicks)
{
    DjEngine& engine = fx.start();
    fx.tick();
    fx.loadSlot(2, "Second Song");
    const std::int64_t startedAt = fx.clock.nowMs();
    engine.functionKey(2);
    fx.tick(55);
    std::vector<int> expected{0}; // the start is silent
    for (int level = 20; level <= 1000; level += 20)
        expected.push_back(level / 10);
    std::vector<int> got = fx.volumesAfter(1, startedAt - 1);
    got.resize(std::min(got.size(), expected.size()));
    EXPECT_EQ(got, expected);
    EXPECT_FALSE(engine.deck(1).fadeInArmed);
    EXPECT_EQ(engine.deck(1).slider, 1000);
}

TEST_F(DjScenario, EveryArmedDeckFadesInWithTheValuesOfTheSlotStartedLast)
{
    DjEngine& engine = fx.start();
    engine.setSlotRotation(false);
    fx.loadSlot(1, kLongTitle); // FADEINSP 0: full level at once
    fx.loadSlot(2, "Second Song");
    engine.functionKey(2); // FADEINSP 5 on deck 1
    fx.tick(2);
    // Two ticks of 20 on the 5-second fade-in.
    EXPECT_EQ(engine.deck(1).slider, 40);
    const std::int64_t secondStart = fx.clock.nowMs();
    engine.functionKey(1); // deck 2: FADEINSP 0
    fx.tick();
    EXPECT_EQ(engine.deck(2).slider, 1000);
    // Deck 1 was still armed: it took the new item's values (full level at
    // once) before its fade-out at ManFade set it to 40 - 33.
    EXPECT_EQ(fx.volumesAfter(1, secondStart), (std::vector<int>{100, 0}));
    // ManFade 3 s gives 1000 / 30 = 33 a tick, and 40 − 33 = 7.
    EXPECT_EQ(engine.deck(1).slider, 7);
}

TEST_F(DjScenario, DropNowDucksPlayingDecksAndDropNowAgainRestoresThem)
{
    DjEngine& engine = fx.start();
    fx.loadSlot(1, kLongTitle);
    engine.functionKey(1);
    fx.tick(2);
    ASSERT_EQ(engine.deck(1).slider, 1000);
    engine.dropNow();
    EXPECT_TRUE(engine.dropNowLit());
    // 1000 − 33 is 967. Ten more ticks would go below 800, and the slider stops at the drop level.
    fx.tick(); // DropFade 3 s: 33 a tick down to Drop 80 % = 800
    EXPECT_EQ(engine.deck(1).slider, 967);
    fx.tick(10);
    EXPECT_EQ(engine.deck(1).slider, 800);
    EXPECT_TRUE(engine.slot(1).led);
    EXPECT_EQ(engine.slot(1).deck, 1);

    engine.dropNow();
    EXPECT_FALSE(engine.dropNowLit());
    fx.tick();
    // Restoring climbs at DropFade: 833, then 866, 899, 932, 965 and 998, and the sixth tick stops
    // at 1000.
    EXPECT_EQ(engine.deck(1).slider, 833);
    fx.tick(6);
    EXPECT_EQ(engine.deck(1).slider, 1000);
    EXPECT_FALSE(engine.deck(1).fadeInArmed);
}

TEST_F(DjScenario, ClockShowsTwentyFourOrTwelveHours)
{
    DjEngine& engine = fx.start();
    fx.clock.setWallTime(QDateTime(QDate(2026, 1, 5), QTime(13, 5, 9)));
    EXPECT_EQ(engine.clockText(), "13:05:09");
    engine.setClockMode(2);
    EXPECT_EQ(engine.clockText(), "1:05:09 PM");
    fx.clock.setWallTime(QDateTime(QDate(2026, 1, 5), QTime(0, 5, 9)));
    // Hour 0 shows as 12 AM and hour 12 as 12 PM.
    EXPECT_EQ(engine.clockText(), "12:05:09 AM");
    fx.clock.setWallTime(QDateTime(QDate(2026, 1, 5), QTime(12, 0, 0)));
    EXPECT_EQ(engine.clockText(), "12:00:00 PM");
}

TEST_F(DjScenario, DropNowWhileNothingPlaysChangesNothing)
{
    DjEngine& engine = fx.start();
    engine.dropNow();
    EXPECT_FALSE(engine.dropNowLit());
    EXPECT_FALSE(engine.deck(1).ducked);
}

TEST_F(DjScenario, ADuckedItemThatReachesItsEndIsReleased)
{
    DjEngine& engine = fx.start();
    engine.setSlotRotation(false);
    fx.loadSlot(1, kLongTitle);
    engine.functionKey(1);
    fx.tick(2);
    engine.dropNow();
    // 70 ticks pass the 6-second file while it is still ducked; release then turns its LED off
    // along with the deck.
    fx.tick(70);
    EXPECT_EQ(engine.slot(1).deck, 0);
    EXPECT_EQ(engine.slot(1).look, SlotLook::Played);
    EXPECT_FALSE(engine.slot(1).led);
}

TEST_F(DjScenario, DropNextHoldsTheNextStartAtTheDropLevelUntilReleased)
{
    DjEngine& engine = fx.start();
    fx.loadSlot(1, kLongTitle);
    engine.dropNext();
    engine.functionKey(1);
    fx.tick(3);
    // The start is held at the 800 drop level, and the deck stays armed rather than climbing on.
    EXPECT_EQ(engine.deck(1).slider, 800);
    EXPECT_TRUE(engine.deck(1).fadeInArmed);
    engine.dropNext(); // release: on to full level at DropFade
    EXPECT_FALSE(engine.dropNextArmed());
    fx.tick();
    EXPECT_EQ(engine.deck(1).slider, 833);
}

TEST_F(DjScenario, MusicBedStartsAtTheDropLevelAndFadesOutOnF11)
{
    DjEngine& engine = fx.start();
    fx.tick();
    fx.selectLibraryRow("Music Bed Tune");
    engine.bedLeftClick();
    EXPECT_EQ(engine.bed().record.caption, "Music Bed Tune 00:01:00");
    const std::int64_t startedAt = fx.clock.nowMs();
    engine.functionKey(11);
    EXPECT_TRUE(engine.bedRunning());
    // The bed starts at the drop level at once, with no fade-in.
    EXPECT_EQ(engine.bedSlider(), 800);
    EXPECT_EQ(fx.volumesAfter(4, startedAt - 1), std::vector<int>{80});
    fx.tick(10);
    EXPECT_EQ(engine.bed().record.caption, "Music Bed Tune 00:00:59");

    engine.functionKey(11);
    fx.tick();
    EXPECT_TRUE(engine.bed().led);
    // 30 ticks are more than the 25 that fading down from 800 at 33 a tick needs.
    fx.tick(30);
    EXPECT_FALSE(engine.bedRunning());
    EXPECT_EQ(engine.bed().look, SlotLook::Played);
    EXPECT_EQ(engine.bed().record.caption, "Music Bed Tune 00:01:00");
    // 800 down by 33 a tick: 767, 734, ... 8, then 0.
    const std::vector<int> fade = fx.volumesAfter(4, startedAt + 1000);
    ASSERT_GE(fade.size(), 25u);
    EXPECT_EQ(fade.front(), 76);
    EXPECT_EQ(fade.back(), 0);
    // Neither logged nor announced.
    EXPECT_TRUE(fx.playLogRows().isEmpty());
}

TEST_F(DjScenario, CloseReleasesTheBroadcasterClientBeforeThePlayersStop)
{
    DjEngine& engine = fx.start();
    fx.tick();
    fx.loadSlot(1, kLongTitle);
    engine.functionKey(1);
    const std::size_t before = fx.players.log().calls().size();
    engine.close();
    EXPECT_EQ(fx.sendrix.releases, 1);
    // The client is released before the engine gives any new player command; the four stops
    // follow.
    EXPECT_EQ(fx.sendrix.playerCallsAtRelease, before);
    std::vector<int> stopped;
    for (std::size_t i = before; i < fx.players.log().calls().size(); ++i)
        if (fx.players.log().calls()[i].kind == SimulatedMediaCall::Kind::Stop)
            stopped.push_back(fx.players.log().calls()[i].player);
    EXPECT_EQ(stopped, (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(DjScenario, AFailingPlayLogAppendIsReportedAndTheStartGoesOn)
{
    DjEngine& engine = startWithTwoSlots();
    engine.functionKey(2);
    fx.tick(5);
    // Slot 2 already plays on deck 1 when the play log table is deleted, so slot 1's log append
    // fails.
    ASSERT_TRUE(QFile::remove(QDir(fx.dataFolder()).filePath(playLog::kTableName)));
    engine.functionKey(1);
    EXPECT_EQ(fx.dialogs.errors.size(), 1);
    // One error is reported, yet slot 1 starts on deck 2, deck 1 fades out and the song change is
    // still sent.
    EXPECT_EQ(engine.slot(1).deck, 2);
    EXPECT_TRUE(engine.deck(1).fadingOut);
    EXPECT_EQ(fx.sendrix.songChanges.size(), 2);
}

TEST(DjScenarioFaults, MalformedTimesAndSpeedsNeverLeaveTheTick)
{
    // As the database utility could leave them.
    AudioItem item = DjFixture::item("Zed", "Broken", "broken.mp3", 5);
    item.fadeOutPos = "4 min";
    item.fadeInPos = "xx";
    item.intro1 = "??";
    item.fadeInSp = "fast";
    item.fadeOutSp = "";
    DjFixture broken({item});
    DjEngine& engine = broken.start();
    broken.tick();
    broken.loadSlot(1, "Broken");
    engine.functionKey(1);
    broken.tick();
    EXPECT_EQ(engine.deck(1).slider, 1000);              // a speed that is no number counts as 0
    EXPECT_EQ(engine.displays().toCuePoint, "00:00:05"); // cue-out read as the file's end
    EXPECT_EQ(engine.displays().intro, "00:00:00");
    // With the cue-out read as the end, 60 ticks pass the 5-second file.
    broken.tick(60);
    EXPECT_EQ(engine.slot(1).look, SlotLook::Played);
    EXPECT_TRUE(broken.dialogs.errors.isEmpty());
    EXPECT_EQ(broken.playLogRows().size(), 1);
    EXPECT_TRUE(broken.sendrix.songChanges.isEmpty()); // its duration cannot be told
}

TEST(DjScenarioFaults, ALongFadeInStillClimbs)
{
    AudioItem item = DjFixture::item("Slow", "Slow Fade", "slow.mp3", 600);
    item.fadeInSp = "300"; // Round(100 / 300) is 0
    DjFixture slow({item});
    DjEngine& engine = slow.start();
    slow.loadSlot(1, "Slow Fade");
    engine.functionKey(1);
    slow.tick(10);
    // The slider still reads 10 after ten ticks: the climb is at least 1 a tick even when the
    // computed step rounds to 0.
    EXPECT_EQ(engine.deck(1).slider, 10);
}

TEST_F(DjScenario, ExitWritesTheSettingsThatTheNextStartRestores)
{
    {
        DjEngine& engine = fx.start();
        fx.loadSlot(3, kLongTitle);
        fx.selectLibraryRow("Music Bed Tune");
        engine.bedLeftClick();
        engine.setSlotRotation(false);
        engine.setClockMode(2);
        engine.saveDefaults();
        engine.close();
    }
    const QString path = QDir(fx.dataFolder()).filePath("djdefaults.ini");
    const QStringList lines = linefile::read(path);
    ASSERT_EQ(lines.size(), 146);
    // ManFade, DropFade, Drop and the clock mode come first.
    EXPECT_EQ(lines.mid(0, 4), (QStringList{"3", "3", "80", "2"}));
    EXPECT_EQ(lines[4], "Playlist Slot 1 Empty");
    // Slot 3's caption follows the 4 setting lines and two 13-line slots; its file name is the
    // 13th line of the slot.
    EXPECT_EQ(lines[4 + 26], "A Title Of Twenty-Four!.. 00:00:06");
    EXPECT_EQ(lines[4 + 26 + 12], "first.mp3");
    // The bed comes after ten 13-line slots; the rotation flag is the last line.
    EXPECT_EQ(lines[134], "Music Bed Tune 00:01:00");
    EXPECT_EQ(lines[145], "FALSE");

    DjEngine& next = fx.start();
    EXPECT_EQ(next.slot(3).look, SlotLook::Loaded);
    EXPECT_EQ(next.slot(3).record.fileName, "first.mp3");
    EXPECT_EQ(next.slot(1).look, SlotLook::Empty);
    EXPECT_EQ(next.bed().look, SlotLook::Loaded);
    EXPECT_FALSE(next.slotRotation());
    EXPECT_EQ(next.settings().clockMode, 2);
    // The restored bed slider matches the drop level of 80 %.
    EXPECT_EQ(next.bedSlider(), 800);
}

TEST_F(DjScenario, PlaylistFileRoundTripRestoresEverySlotAndTheBed)
{
    DjEngine& engine = fx.start();
    fx.loadSlot(1, kLongTitle);
    fx.loadSlot(10, "Second Song");
    fx.selectLibraryRow("Music Bed Tune");
    engine.bedLeftClick();
    const QString path = QDir(fx.root.folder()).filePath("playlists/show.djp");
    ASSERT_TRUE(engine.savePlaylist(path)) << fx.dialogs.errors.join("\n").toStdString();
    EXPECT_EQ(linefile::read(path).size(), 141);
    const auto before =
        std::make_tuple(engine.slot(1).record, engine.slot(10).record, engine.bed().record);
    // Right clicks empty slots 1 and 10 and the bed, so the comparison below proves the load
    // restored them, field by field, through SlotRecord's operator==.
    engine.slotRightClick(1);
    engine.slotRightClick(10);
    engine.bedRightClick();
    ASSERT_TRUE(engine.loadPlaylist(path));
    EXPECT_EQ(std::make_tuple(engine.slot(1).record, engine.slot(10).record, engine.bed().record),
              before);
    EXPECT_EQ(engine.slot(1).look, SlotLook::Loaded);
    EXPECT_EQ(engine.slot(5).look, SlotLook::Empty);

    engine.functionKey(1);
    EXPECT_FALSE(engine.loadPlaylist(path)); // refused while a player plays
}

// The open dialog lists "*.djp", but any name can be typed: the library or
// the play log filled slot 1 with a table's header bytes and said nothing.
TEST_F(DjScenario, ATableTypedAsAPlaylistIsRefusedByNameAndLeavesTheSlots)
{
    DjEngine& engine = fx.start();
    fx.loadSlot(1, kLongTitle);
    const auto before = std::make_tuple(engine.slot(1).record, engine.slot(1).look,
                                        engine.slot(2).record, engine.bed().record);
    // Both the library table and the play log table are refused with one error naming the path,
    // and the slots and bed are left as they were.
    for (const char* table : {library::kTableName, playLog::kTableName}) {
        SCOPED_TRACE(table);
        const QString path = QDir(fx.dataFolder()).filePath(QString::fromLatin1(table));
        ASSERT_TRUE(QFile::exists(path));
        fx.dialogs.errors.clear();
        EXPECT_FALSE(engine.loadPlaylist(path));
        EXPECT_EQ(fx.dialogs.errors,
                  QStringList{"This file is not an On Air DJ Studio playlist: " + path});
        EXPECT_EQ(std::make_tuple(engine.slot(1).record, engine.slot(1).look, engine.slot(2).record,
                                  engine.bed().record),
                  before);
    }
}

TEST(DjStartUp, TheSwitchFileLineFollowsThePresenceOfThePlayLog)
{
    struct Case
    {
        bool playLog;
        QString line18;
        QString line21;
        bool linkOn;
    };
    const Case cases[] = {
        {false, "TRUE", "FALSE", true},
        {true, "TRUE", "FALSE", false},
        {true, "FALSE", "TRUE", true},
        {false, "true", "TRUE", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.playLog << " " << c.line18.toStdString() << " "
                                          << c.line21.toStdString());
        DjFixture fx(library(), c.playLog);
        QStringList switches(21, "FALSE");
        switches[17] = c.line18;
        switches[20] = c.line21;
        linefile::write(fx.root.file("Plugins.ini"), switches);
        DjEngine& engine = fx.start();
        fx.tick();
        EXPECT_EQ(engine.broadcasterLinkOn(), c.linkOn);
    }
}

TEST(DjStartUp, AMissingPathsFileEndsTheStartUpBeforeTheSettingsAreRead)
{
    DjFixture fx(library());
    QFile::remove(fx.root.file("Kelvo.ini"));
    // Settings that would give a drop of 50, written to show that the start-up ends before they
    // are read.
    linefile::write(QDir(fx.dataFolder()).filePath("djdefaults.ini"), {"5", "5", "50", "2"});
    fx.prepare();
    EXPECT_EQ(fx.engine->activate(*fx.startup, fx.data->MPDATA(), fx.data->AnaTable()),
              StudioStartup::Outcome::EndProgram);
    EXPECT_EQ(fx.dialogs.connectionErrors, 1);
    EXPECT_FALSE(fx.engine->activated());
    // The drop stays at its default of 80 because the settings file was never read.
    EXPECT_EQ(fx.engine->settings().drop, 80);
}

} // namespace
} // namespace kelvo::test
