/*
 * Tests the cart engine on the fixture's manual clock and simulated players, so time moves only
 * through tick() or clock.advance(); a tick stands for 100 ms here, as ten ticks take one second
 * off a caption. The CartPlayback fixture starts the engine on construction with seven carts, and
 * tests that need a fresh setup per case build their own CartFixture inside a loop. Each test
 * presses slots and ticks, then checks slot colours, captions, player levels, the volumes sent to
 * the players, the play log rows and the broadcaster's song changes.
 */
#include "cart_machine/tests/CartFixture.h"
#include "platform/core/LineFile.h"
#include "studio_common/PlayLogWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <csignal>
#include <gtest/gtest.h>

namespace kelvo::test {
namespace {

using Look = quint32;

// The first cart lasts 205 s, shown as 00:03:25; the last lasts 3 s, short enough to play to its
// end within a few dozen ticks.
std::vector<AudioItem> playbackCarts()
{
    return {CartFixture::item("Station", "Top of the Hour", "top.mp3", 205),
            CartFixture::item("Corner Bakery", "Fresh Bread", "bread.mp3", 60),
            CartFixture::item("City Garage", "Winter Tyres", "tyres.mp3", 60),
            CartFixture::item("Hill Pharmacy", "Open Sundays", "pharmacy.mp3", 60),
            CartFixture::item("News Desk", "Headlines", "news.mp3", 60),
            CartFixture::item("Weather Desk", "Forecast", "weather.mp3", 60),
            CartFixture::item("Station", "Short Sweep", "sweep.mp3", 3)};
}

class CartPlayback : public ::testing::Test
{
protected:
    // start() also runs the first activation and tick, so every test begins with the broadcaster
    // link on.
    CartPlayback() { fx.start(); }

    void fillAll()
    {
        const QStringList titles{"Top of the Hour", "Fresh Bread", "Winter Tyres", "Open Sundays",
                                 "Headlines",       "Forecast",    "Short Sweep"};
        // Slot n gets the nth title, in the order of playbackCarts().
        for (int n = 1; n <= titles.size(); ++n)
            fx.fill(n, titles[n - 1]);
    }
    // Ticks until done() holds or limit ticks pass and returns how many ticks it took; done() is
    // checked before the first tick, so 0 means it already held.
    int tickUntil(const std::function<bool()>& done, int limit = 3000)
    {
        int ticks = 0;
        while (!done() && ticks < limit) {
            fx.tick();
            ++ticks;
        }
        return ticks;
    }
    const CartEngine::Slot& slot(int n) { return fx.engine->slot(n); }

    CartFixture fx{playbackCarts()};
};

TEST_F(CartPlayback, TheSameCartStartedTwiceIsLoggedTwiceAndAnnouncedOnce)
{
    CartEngine& engine = *fx.engine;
    ASSERT_TRUE(engine.broadcasterLinkOn());
    fx.fill(1, "Top of the Hour");
    fx.fill(2, "Top of the Hour");
    EXPECT_EQ(slot(1).texts.caption, "Top of the Hour 00:03:25");
    EXPECT_EQ(slot(1).colour, cartcolour::kLoaded);

    engine.leftPress(1);
    EXPECT_EQ(slot(1).player, 1);
    EXPECT_EQ(slot(1).colour, cartcolour::kPlaying);
    EXPECT_EQ(slot(1).fontColour, cartcolour::kWhiteText);
    engine.leftPress(1);
    // At the default fade speed of 5 a fade takes 50 ticks, after which the slot is grey.
    fx.tick(50);
    EXPECT_EQ(slot(1).colour, cartcolour::kPlayed);
    // A played cart starts again and is logged again.
    engine.leftPress(1);
    // The same jingle in another slot is the same song too.
    engine.leftPress(2);

    const QString row = "Station|Top of the Hour|00:03:25|Jingle|Cart";
    EXPECT_EQ(fx.playLogRows(), (QStringList{row, row, row}));
    // Three starts (the second press only faded the cart) give three log rows but a single
    // announcement, as every start is the same artist and title.
    ASSERT_EQ(fx.songChanges.size(), 1);
    // The duration is the length in milliseconds: 205 s gives 205000.
    EXPECT_EQ(fx.songChanges[0], "&artist=Station&title=Top%20of%20the%20Hour&album=Jingle"
                                 "&duration=205000&filename=n%2Fa");
}

TEST_F(CartPlayback, TheFadeSpeedSetsTheStepPerTickAndTheLengthOfTheFade)
{
    struct Case
    {
        int speed;
        int step;
        int ticks;
    };
    // The table follows step = 100 / speed rounded down and ticks = 1000 / step rounded up: speed
    // 3 gives step 33 and 1000 / 33 = 30.3, so 31 ticks; speeds 19 and 20 both give step 5 and 200
    // ticks.
    for (const Case c : {Case{1, 100, 10}, Case{3, 33, 31}, Case{5, 20, 50}, Case{8, 12, 84},
                         Case{19, 5, 200}, Case{20, 5, 200}}) {
        SCOPED_TRACE(c.speed);
        CartFixture each(playbackCarts());
        CartEngine& engine = each.start();
        engine.setFadeSpeed(c.speed);
        each.fill(2, "Fresh Bread");
        engine.leftPress(2);
        each.tick();
        engine.leftPress(2);
        // Volumes sent from here on belong to the fade.
        const std::int64_t asked = each.clock.nowMs();
        // One tick lowers the level by one step on a scale of 0 to 1000, and the player receives a
        // tenth of it: at speed 3 the level 967 becomes volume 96.
        each.tick();
        EXPECT_EQ(engine.player(1).level, 1000 - c.step);
        EXPECT_EQ(each.volumesAfter(1, asked).front(), (1000 - c.step) / 10);
        // A further press while it fades changes nothing.
        engine.leftPress(2);
        // Counting the tick above, the fade has now run ticks - 1 ticks and the cart still plays;
        // the next tick completes it.
        each.tick(c.ticks - 2);
        EXPECT_EQ(engine.slot(2).colour, cartcolour::kPlaying);
        EXPECT_TRUE(engine.slot(2).led);
        each.tick();
        EXPECT_EQ(engine.slot(2).colour, cartcolour::kPlayed);
        EXPECT_EQ(engine.slot(2).player, 0);
        // Stopped at 0, then back at full volume for the next cart.
        const std::vector<int> volumes = each.volumesAfter(1, asked);
        ASSERT_GE(volumes.size(), 2u);
        // The last two volumes sent: 0 at the end of the fade, then 100 for the player's next
        // cart.
        EXPECT_EQ(volumes[volumes.size() - 2], 0);
        EXPECT_EQ(volumes.back(), 100);
    }
}

TEST_F(CartPlayback, ACartThatPlaysToItsEndTurnsGreyWithItsLength)
{
    fillAll();
    CartEngine& engine = *fx.engine;
    engine.leftPress(7);
    // Ten ticks are one second of the three-second sweep, so the caption counts down to 2.
    fx.tick(10);
    EXPECT_EQ(slot(7).texts.caption, "Short Sweep 00:00:02");
    // The LED comes on 20 ticks later, at the three-second mark, while the slot still plays; the
    // grey comes one tick after that.
    const int ticks = tickUntil([&] { return slot(7).led; });
    EXPECT_EQ(ticks, 20);
    EXPECT_EQ(slot(7).colour, cartcolour::kPlaying);
    fx.tick();
    EXPECT_EQ(slot(7).colour, cartcolour::kPlayed);
    EXPECT_EQ(slot(7).fontColour, cartcolour::kBlackText);
    EXPECT_FALSE(slot(7).led);
    EXPECT_EQ(slot(7).player, 0);
    // Once played, the caption shows the full length again rather than the zero left.
    EXPECT_EQ(slot(7).texts.caption, "Short Sweep 00:00:03");
    // A played cart is still loaded: it starts again.
    engine.leftPress(7);
    EXPECT_EQ(slot(7).colour, cartcolour::kPlaying);
}

// As GStreamer plays MP3 files: the length comes two seconds after the
// file, the start takes 800 ms.
TEST_F(CartPlayback, AnUnknownLengthNeverEndsACartAndAStartingPlayerIsBusy)
{
    // With 100 ms ticks, a start finishes after 8 ticks and the lengths arrive after 20.
    fx.lateDurationsAndStartLatency(2000, 800);
    fillAll();
    CartEngine& engine = *fx.engine;
    engine.leftPress(7);
    engine.leftPress(2);
    EXPECT_EQ(slot(7).player, 1);
    EXPECT_EQ(slot(2).player, 2);
    // Both players are still starting, so the file buttons are off and nothing is logged yet: a
    // start is logged once it has finished.
    fx.tick();
    EXPECT_FALSE(engine.fileButtonsEnabled());
    EXPECT_TRUE(fx.playLogRows().isEmpty());
    // Eight ticks in all, 800 ms: both starts have finished and are logged in the order they were
    // pressed.
    fx.tick(7);
    EXPECT_EQ(fx.playLogRows(), (QStringList{"Station|Short Sweep|00:00:03|Jingle|Cart",
                                             "Corner Bakery|Fresh Bread|00:01:00|Jingle|Cart"}));
    EXPECT_EQ(fx.songChanges.size(), 2);
    // Until the length is known the slot keeps its caption and plays on.
    fx.tick(10);
    // At 18 ticks, 1.8 s, the lengths are still unknown, so the caption shows the whole 3 s and
    // nothing ends the cart.
    EXPECT_EQ(slot(7).texts.caption, "Short Sweep 00:00:03");
    EXPECT_EQ(slot(7).colour, cartcolour::kPlaying);
    fx.tick(6);
    // At 2.4 s the length is known; the sweep has played 1.6 s of its 3 s since its start finished
    // at 0.8 s, so 1 second is shown.
    EXPECT_EQ(slot(7).texts.caption, "Short Sweep 00:00:01");
    // The later start took over: the first cart fades out under it.
    EXPECT_TRUE(engine.player(1).fading);
    EXPECT_FALSE(engine.player(2).fading);
    // After its end the sweep's caption returns to the full length while the other cart plays on.
    tickUntil([&] { return slot(7).colour == cartcolour::kPlayed; });
    EXPECT_EQ(slot(7).texts.caption, "Short Sweep 00:00:03");
    EXPECT_EQ(slot(2).colour, cartcolour::kPlaying);
}

TEST_F(CartPlayback, AutomaticFadeTakesTheOtherCartsOffManualFadeLeavesThem)
{
    for (const bool automatic : {true, false}) {
        SCOPED_TRACE(automatic);
        CartFixture each(playbackCarts());
        CartEngine& engine = each.start();
        for (int n = 2; n <= 4; ++n)
            each.fill(n, QStringList{"Fresh Bread", "Winter Tyres", "Open Sundays"}[n - 2]);
        // Both carts start with the fade off, so neither takes the other off the air.
        engine.setAutoFade(false);
        engine.leftPress(2);
        engine.leftPress(3);
        each.tick(10);
        // The setting that counts is the one in force when slot 4 starts.
        engine.setAutoFade(automatic);
        engine.leftPress(4);
        EXPECT_EQ(engine.slot(4).player, 3);
        // 49 ticks leave the others playing; the 50th ends their fade at the default speed of 5,
        // or leaves them playing when the fade is manual.
        each.tick(49);
        EXPECT_EQ(engine.slot(2).colour, cartcolour::kPlaying);
        each.tick();
        const Look others = automatic ? cartcolour::kPlayed : cartcolour::kPlaying;
        EXPECT_EQ(engine.slot(2).colour, others);
        EXPECT_EQ(engine.slot(3).colour, others);
        EXPECT_EQ(engine.slot(4).colour, cartcolour::kPlaying);
    }
}

TEST_F(CartPlayback, ASixthCartFindsNoPlayerAndStaysLoaded)
{
    fillAll();
    CartEngine& engine = *fx.engine;
    // Without automatic fade each start keeps its player, so five starts occupy all five players.
    engine.setAutoFade(false);
    for (int n = 1; n <= 5; ++n)
        engine.leftPress(n);
    // 0 here means no player is free for slot 6.
    EXPECT_EQ(engine.startSlot(6), 0);
    engine.leftPress(6);
    EXPECT_EQ(slot(6).colour, cartcolour::kLoaded);
    EXPECT_EQ(slot(6).player, 0);
    // The fields of the cart last asked to start, whether it started or not.
    EXPECT_EQ(engine.current().title, "Forecast");
    // A cart that finds no player is neither skipped nor logged: only the five started carts have
    // rows.
    EXPECT_TRUE(engine.skipped().isEmpty());
    EXPECT_EQ(fx.playLogRows().size(), 5);
}

// The first cart ends while its fade still runs, and the second starts on
// its player before the next tick.
TEST_F(CartPlayback, ACartOnAPlayerStillFadingStartsAtFullVolumeAndReleasesTheOldSlot)
{
    fillAll();
    CartEngine& engine = *fx.engine;
    engine.leftPress(7);
    // At 19 ticks, 1.9 s into the 3 s sweep, the second press starts its fade.
    fx.tick(19);
    engine.leftPress(7);
    fx.tick(9);
    // Nine steps of 20 at speed 5: 1000 - 180 = 820.
    EXPECT_EQ(engine.player(1).level, 820);
    // With no tick, the clock passes the sweep's 3 s end (1.9 + 0.9 + 0.25 = 3.05 s), so player 1
    // has finished before the engine has seen it.
    fx.clock.advance(250);
    // Slot 2 therefore gets player 1, which must drop the fade and come back to full volume.
    engine.leftPress(2);

    EXPECT_EQ(slot(2).player, 1);
    // 100 is the last volume sent to player 1.
    EXPECT_EQ(fx.players.log().volumeTrace(1).back().second, 100);
    EXPECT_EQ(engine.player(1).level, 1000);
    EXPECT_FALSE(engine.player(1).fading);
    EXPECT_EQ(slot(7).player, 0);
    EXPECT_EQ(slot(7).colour, cartcolour::kPlayed);
    EXPECT_EQ(slot(7).texts.caption, "Short Sweep 00:00:03");
    fx.tick(20);
    // 20 ticks, 2 s, into the 60 s cart leave 00:00:58, and slot 7 stays released and grey.
    EXPECT_EQ(slot(2).texts.caption, "Fresh Bread 00:00:58");
    EXPECT_EQ(slot(7).texts.caption, "Short Sweep 00:00:03");
    EXPECT_EQ(slot(2).colour, cartcolour::kPlaying);
}

TEST_F(CartPlayback, ACartThatCannotPlayIsSkippedAndTheCartOnAirPlaysOn)
{
    struct Case
    {
        const char* file;
        std::int64_t damagedAfterMs; // < 0: the file is gone
        QString reason;
    };
    // The text the damaged file is reported with.
    const QString damaged = "Could not determine type of stream.";
    for (const Case& c : {Case{"weather.mp3", -1, "not found in the audio folders"},
                          Case{"weather.mp3", 0, damaged}, Case{"weather.mp3", 300, damaged}}) {
        // -1 removes the file, 0 makes it fail at once, 300 makes it fail 300 ms after its start.
        SCOPED_TRACE(c.damagedAfterMs);
        CartFixture each(playbackCarts());
        if (c.damagedAfterMs < 0)
            QFile::remove(each.audioFile(c.file));
        else
            each.damage(c.file, c.damagedAfterMs);
        CartEngine& engine = each.start();
        each.fill(2, "Fresh Bread");
        each.fill(6, "Forecast");
        engine.leftPress(2);
        // Slot 2 is on the air before slot 6 is pressed.
        each.tick(5);
        engine.leftPress(6);
        // Ten ticks, one second, also cover the case that fails 300 ms after the start.
        each.tick(10);
        EXPECT_EQ(engine.slot(6).player, 0);
        EXPECT_EQ(engine.slot(6).colour, cartcolour::kLoaded);
        EXPECT_EQ(engine.slot(6).fontColour, cartcolour::kBlackText);
        EXPECT_EQ(engine.slot(2).colour, cartcolour::kPlaying);
        EXPECT_FALSE(engine.player(1).fading);
        ASSERT_EQ(engine.skipped().size(), 1);
        // The message ends with the file name and the reason; what comes before them is not
        // checked.
        EXPECT_TRUE(engine.skipped()[0].endsWith("Skipped \"weather.mp3\": " + c.reason))
            << engine.skipped()[0].toStdString();
        // Only the cart that played is logged and announced.
        EXPECT_EQ(each.playLogRows(),
                  QStringList{"Corner Bakery|Fresh Bread|00:01:00|Jingle|Cart"});
        EXPECT_EQ(each.songChanges.size(), 1);
    }
}

TEST_F(CartPlayback, AFailingPlayLogIsReportedOnceWhileTheCartsPlayAndAreAnnounced)
{
    fillAll();
    CartEngine& engine = *fx.engine;
    const QString log = QDir(fx.dataFolder()).filePath("Analyzer.dbf");
    {
        // The limit equals the log's present size, so any append to it fails; leaving the block
        // restores the previous limit.
        const FileSizeLimit full(rlim_t(QFileInfo(log).size()));
        // The notice is expected once, though both starts fail to log.
        fx.dialogs.expectNotice(
            "The play log could not be written: Cannot write Analyzer.dbf: File too large");
        engine.leftPress(2);
        engine.leftPress(3);
    }
    EXPECT_EQ(slot(2).player, 1);
    EXPECT_EQ(slot(3).player, 2);
    EXPECT_EQ(slot(3).colour, cartcolour::kPlaying);
    EXPECT_EQ(fx.songChanges.size(), 2);
    // The starts made while the log failed are not written later.
    EXPECT_TRUE(fx.playLogRows().isEmpty());
    // Once the disk has room again the log goes on.
    engine.leftPress(4);
    // Only the new start is logged.
    EXPECT_EQ(fx.playLogRows(), QStringList{"Hill Pharmacy|Open Sundays|00:01:00|Jingle|Cart"});
}

// Another program stopped (or cut off from the file server) while it held
// the play log's lock: carts start, play and are announced as ever, the tick
// runs on, the operator is told once, and the starts reach the log in order
// once it is free.
TEST_F(CartPlayback, AStoppedProgramHoldingThePlayLogNeitherStallsTheTickNorLosesStarts)
{
    fillAll();
    CartEngine& engine = *fx.engine;
    QProcess holder;
    // A helper program opens Analyzer.dbf and holds its lock; KELVO_DBASE_APPENDER gives its path
    // as a string literal.
    holder.start(QStringLiteral(KELVO_DBASE_APPENDER),
                 {QDir(fx.dataFolder()).filePath("Analyzer.dbf"), "Holder", "0", "stop"});
    // Waiting for the line "locked" makes sure the lock is held before the first start.
    ASSERT_TRUE(holder.waitForReadyRead(30000));
    ASSERT_EQ(holder.readLine().trimmed(), "locked");

    fx.dialogs.expectNotice("The play log could not be written: The table Analyzer.dbf is locked "
                            "by another program, which may have stopped or lost the file "
                            "server. The starts are kept and written to the log once it is free.");
    std::int64_t before = fx.clock.nowMs();
    engine.leftPress(2);
    // The wait ended at its deadline, on the studio's clock.
    EXPECT_LT(fx.clock.nowMs() - before, 10000);
    EXPECT_EQ(slot(2).colour, cartcolour::kPlaying);
    // The tick runs on, and tells nothing more while the log stays locked.
    fx.tick(20);
    // The log is known to be stuck: the next start waits only briefly.
    before = fx.clock.nowMs();
    engine.leftPress(3);
    // Under one second, against up to ten for the first start: once the log is known to be stuck
    // there is no long wait.
    EXPECT_LT(fx.clock.nowMs() - before, 1000);
    EXPECT_EQ(slot(3).colour, cartcolour::kPlaying);
    fx.tick(50);
    // Both carts were announced while the log stayed locked.
    EXPECT_EQ(fx.songChanges.size(), 2);

    ::kill(holder.processId(), SIGKILL);
    // The kill frees the lock; the clock then moves by the writer's retry interval so the next
    // tick tries again.
    ASSERT_TRUE(holder.waitForFinished(30000));
    fx.clock.advance(PlayLogWriter::kRetryMs);
    fx.tick();
    // Both held starts are written, in the order they were pressed.
    EXPECT_EQ(fx.playLogRows(), QStringList({"Corner Bakery|Fresh Bread|00:01:00|Jingle|Cart",
                                             "City Garage|Winter Tyres|00:01:00|Jingle|Cart"}));
}

TEST(CartLink, TheSwitchLineFollowsThePlayLog)
{
    struct Case
    {
        bool playLog;
        int trueLine; // the one line of Plugins.ini that reads TRUE
        bool linked;
    };
    for (const Case c : {Case{true, 20, true}, Case{true, 17, false}, Case{false, 17, true},
                         Case{false, 20, false}}) {
        SCOPED_TRACE(c.trueLine);
        CartFixture fx(playbackCarts(), c.playLog);
        // 21 lines, all FALSE, then one set to TRUE; written before start() reads the switches.
        QStringList switches(21, "FALSE");
        switches[c.trueLine - 1] = "TRUE";
        linefile::write(fx.root.file("Plugins.ini"), switches);
        CartEngine& engine = fx.start();
        EXPECT_EQ(engine.playLogEnabled(), c.playLog);
        EXPECT_EQ(engine.broadcasterLinkOn(), c.linked);
        fx.fill(2, "Fresh Bread");
        engine.leftPress(2);
        // An announcement is sent only when linked.
        EXPECT_EQ(fx.songChanges.size(), c.linked ? 1 : 0);
    }
}

} // namespace
} // namespace kelvo::test
