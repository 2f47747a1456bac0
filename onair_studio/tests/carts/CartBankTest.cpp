/*
 * Tests the cart bank through the engine with simulated players. The clock advances only when the
 * test moves it. The fixture writes and activates a two-item playlist. addFile places a file in
 * the first audio folder and gives the simulated catalogue its length and faults under the same
 * path. fill marks cart CWn and then fills it the way the search form's Select does. press sends a
 * mouse press on a cart panel. fadeTicks moves the clock 100 ms and runs the fade timer, which
 * alone drives the carts. The tests cover captions with countdowns, colours, the lamp, fades taken
 * from the slider, emptying, skip messages, late lengths, and independence from the main decks.
 */
#include "library_search/engine/CartSlotFill.h"
#include "library_search/engine/SearchSettings.h"
#include "onair_studio/tests/support/StudioFixture.h"
#include "platform/media/MediaPlayer.h"
#include "studio_common/TimeText.h"
#include "testsupport/TestEnvironment.h"

#include <QDir>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

using test::item;

class Carts : public ::testing::Test
{
protected:
    Carts()
    {
        studio.writePlaylist({item("Opening", 60), item("Second", 60)});
        studio.activate();
    }

    // A file of this length in the first audio folder.
    void addFile(const QString& mpname, double seconds, SimulatedMedia media = {})
    {
        const QString path = QDir(studio.audioFolder()).filePath(mpname);
        // A file must exist on disk for the cart to find it in an audio folder. Its bytes do not
        // matter: the simulated player takes length and errors from the catalogue entry for this
        // path.
        test::writeFile(path, "audio");
        media.durationSeconds = seconds;
        studio.players.catalogue().add(path, media);
    }
    // As the search form does after a press on the empty cart: its Select
    // fills the marked cart.
    void fill(int n, const QString& title, int seconds, const QString& mpname = {})
    {
        // fillCartSlot fills whichever cart the mark names, so the mark is set first; the tests
        // show that filling puts the mark back to "x".
        studio.engine().cartHost().setCartMark(QStringLiteral("CW%1").arg(n));
        AudioItem chosen;
        chosen.artist = "Station";
        chosen.title = title;
        chosen.time = secondsToTimeText(seconds);
        chosen.type = "Jingle";
        chosen.mpname = mpname.isEmpty() ? title + ".mp3" : mpname;
        fillCartSlot(*searchSettings(StudioProgram::Tessaly).cartFill, chosen,
                     studio.engine().cartHost());
    }
    bool press(int n, Qt::MouseButton button = Qt::LeftButton)
    {
        // Returns true when the press should open the search form, which is the case for a cart
        // showing empty.
        return studio.engine().PanelCartMouseDown(n, button);
    }
    const CartBank::Cart& cart(int n) { return studio.engine().carts().cart(n); }
    MediaPlayer& player(int n) { return studio.engine().carts().player(n); }
    // Only the fade tick runs the carts.
    void fadeTicks(int count)
    {
        for (int i = 0; i < count; ++i) {
            // Each tick adds 100 ms, so ten ticks make one second of audio.
            studio.clock.advance(100);
            studio.engine().TimerFadeTimer();
        }
    }

    test::Studio studio;
};

TEST_F(Carts, AnEmptyCartIsFilledThroughTheSearchFormAndCancellingLeavesItEmpty)
{
    EXPECT_EQ(cart(1).caption, "Cart Slot 1 Empty");
    EXPECT_EQ(cart(1).colour, cartcolour::kEmpty);
    EXPECT_TRUE(press(1));
    EXPECT_EQ(studio.engine().carts().cartMark(), "CW1");
    // Cancel: the form sets the mark back; nothing was filled.
    studio.engine().cartHost().setCartMark("x");
    EXPECT_EQ(cart(1).caption, "Cart Slot 1 Empty");

    EXPECT_TRUE(press(2));
    fill(2, "A Station Call Longer Than Twenty-Eight", 9, "Call.mp3");
    // A title longer than 28 characters is cut to 28 and given "..". The caption then adds the
    // length as hh:mm:ss.
    EXPECT_EQ(cart(2).caption, "A Station Call Longer Than T.. 00:00:09");
    EXPECT_EQ(cart(2).colour, cartcolour::kLoaded);
    EXPECT_EQ(cart(2).file, "Call.mp3");
    EXPECT_EQ(cart(2).title, "A Station Call Longer Than T..");
    EXPECT_EQ(studio.engine().carts().cartMark(), "x");
    // Filling only loads the face and data; the player is never opened.
    EXPECT_EQ(player(2).playState(), PlayState::Undefined) << "filling plays nothing";
}

TEST_F(Carts, ATenSecondJingleCountsDownLightsItsLampOneTickAndShowsPlayed)
{
    addFile("Station ID.mp3", 10);
    fill(1, "Station ID", 10);
    // A loaded cart starts playing, so the press returns false and no form opens.
    EXPECT_FALSE(press(1));
    EXPECT_EQ(cart(1).colour, cartcolour::kPlaying);
    EXPECT_EQ(cart(1).textColour, cartcolour::kWhiteText);
    EXPECT_EQ(player(1).volume(), 100);

    QStringList captions;
    int litTicks = 0;
    // The loop is bounded at 120 ticks, that is 12 s, for a 10 s jingle. It stops at the first
    // tick where the face is no longer playing.
    for (int i = 0; i < 120 && cart(1).colour == cartcolour::kPlaying; ++i) {
        fadeTicks(1);
        if (!captions.contains(cart(1).caption))
            captions << cart(1).caption;
        litTicks += cart(1).led ? 1 : 0;
    }
    EXPECT_EQ(captions.first(), "Station ID 00:00:10");
    EXPECT_TRUE(captions.contains("Station ID 00:00:05"));
    EXPECT_TRUE(captions.contains("Station ID 00:00:00"));
    // The lamp is lit on exactly one tick during the whole run.
    EXPECT_EQ(litTicks, 1);
    EXPECT_EQ(cart(1).colour, cartcolour::kPlayed);
    EXPECT_EQ(cart(1).textColour, cartcolour::kBlackText);
    // Once played, the caption shows the full length again instead of the countdown.
    EXPECT_EQ(cart(1).caption, "Station ID 00:00:10");
    EXPECT_FALSE(cart(1).led);
    EXPECT_EQ(player(1).playState(), PlayState::Stopped);

    // Fired again, it plays from the start.
    press(1);
    fadeTicks(1);
    EXPECT_EQ(cart(1).colour, cartcolour::kPlaying);
    EXPECT_EQ(cart(1).caption, "Station ID 00:00:10");
}

TEST_F(Carts, ASecondPressFadesFromTheSliderWhichHasNoEffectDuringTheFade)
{
    addFile("Bed.mp3", 60);
    fill(1, "Bed", 60);
    press(1);
    fadeTicks(5);
    studio.engine().VrScrollBarCartChange(1, 800);
    EXPECT_EQ(player(1).volume(), 80) << "while it plays the slider acts at once";

    press(1);
    // The fade lowers the slider scale by this many points per tick, where step is 100 divided by
    // manFadeSecs and rounded. With manFadeSecs at 5, step is 20 and volume goes 80, 78, 76.
    const int step = int(std::rint(100.0 / studio.engine().settings().manFadeSecs));
    fadeTicks(1);
    // Volume is the slider scale divided by 10: 800 gives 80.
    EXPECT_EQ(player(1).volume(), (800 - step) / 10);
    EXPECT_TRUE(cart(1).led);
    studio.engine().VrScrollBarCartChange(1, 200);
    // A slider move during a fade is not applied to the player, but the test later finds it kept
    // as the cart's slider value.
    EXPECT_EQ(player(1).volume(), (800 - step) / 10) << "the slider waits for the fade";
    press(1);
    fadeTicks(1);
    EXPECT_EQ(player(1).volume(), (800 - 2 * step) / 10) << "a third press changes nothing";

    // From 800 - 2*step, another 800/step ticks take the level below zero. With step 20 that is 40
    // ticks, and the cart ends up stopped and shown as played.
    fadeTicks(800 / step);
    EXPECT_EQ(cart(1).colour, cartcolour::kPlayed);
    EXPECT_EQ(cart(1).caption, "Bed 00:01:00");
    EXPECT_FALSE(cart(1).led);
    EXPECT_EQ(player(1).playState(), PlayState::Stopped);
    EXPECT_EQ(cart(1).slider, 200);
    press(1);
    // The next start uses the slider value of 200 stored during the fade, which gives volume 20.
    EXPECT_EQ(player(1).volume(), 20) << "the next start takes the slider";
}

TEST_F(Carts, ARightPressEmptiesOnlyACartThatIsNotPlaying)
{
    addFile("Call.mp3", 3);
    fill(3, "Call", 3);
    press(3);
    fadeTicks(2);
    // Right and middle presses are ignored while the cart plays.
    press(3, Qt::RightButton);
    EXPECT_EQ(cart(3).colour, cartcolour::kPlaying);
    press(3, Qt::MiddleButton);
    EXPECT_EQ(cart(3).colour, cartcolour::kPlaying);
    // Forty ticks, 4 s, outlast the rest of the 3 s file.
    fadeTicks(40);
    ASSERT_EQ(cart(3).colour, cartcolour::kPlayed);

    press(3, Qt::RightButton);
    EXPECT_EQ(cart(3).caption, "Cart Slot 3 Empty");
    EXPECT_EQ(cart(3).colour, cartcolour::kEmpty);
    EXPECT_EQ(cart(3).file, "Call.mp3") << "the item data stays";
    // With its face back to empty, a left press opens the search form again.
    EXPECT_TRUE(press(3)) << "the next left press opens the search form";
    EXPECT_EQ(player(3).playState(), PlayState::Stopped);
}

TEST_F(Carts, ANewFileNoFolderHoldsLeavesTheCartAsItWasAndIsToldAsSkipped)
{
    addFile("First.mp3", 2);
    fill(1, "First", 2);
    press(1);
    fadeTicks(30);
    ASSERT_EQ(cart(1).colour, cartcolour::kPlayed);
    const QString firstUrl = player(1).url();

    // "Gone.mp3" was never added, so no audio folder holds it. The player keeps the first file's
    // url and plays nothing.
    fill(1, "Gone", 4);
    press(1);
    fadeTicks(3);
    EXPECT_EQ(cart(1).caption, "Gone 00:00:04");
    EXPECT_EQ(cart(1).colour, cartcolour::kLoaded);
    EXPECT_EQ(player(1).playState(), PlayState::Stopped) << "the old file does not play";
    EXPECT_EQ(player(1).url(), firstUrl);
    EXPECT_TRUE(studio.engine().message().endsWith(
        "Skipped \"Gone.mp3\" (Station - Gone): no audio folder holds the file."))
        << studio.engine().message().toStdString();
}

TEST_F(Carts, AFileThePlayerCannotOpenPutsTheFaceBackAndIsToldAsSkipped)
{
    SimulatedMedia damaged;
    damaged.openError = "Could not determine type of stream.";
    // The simulated open fails 300 ms after the start, so the third 100 ms tick sees the failure;
    // five ticks are enough.
    damaged.openErrorDelayMs = 300;
    addFile("Noise.mp3", 5, damaged);
    fill(2, "Noise", 5);
    press(2);
    EXPECT_EQ(cart(2).colour, cartcolour::kPlaying);
    fadeTicks(5);
    EXPECT_EQ(cart(2).colour, cartcolour::kLoaded);
    EXPECT_EQ(cart(2).textColour, cartcolour::kBlackText);
    EXPECT_EQ(cart(2).caption, "Noise 00:00:05");
    EXPECT_TRUE(studio.engine().message().endsWith(
        "Skipped \"Noise.mp3\" (Station - Noise): Could not determine type of stream."))
        << studio.engine().message().toStdString();
    ASSERT_EQ(studio.engine().messages().size(), 1);

    // Pressed again before a tick saw the failure: the failure is told,
    // the cart tried again, and its face still goes back to filled.
    press(2);
    // The test moves the clock 400 ms without a tick, so the second attempt has already failed
    // when the next press comes.
    studio.clock.advance(400);
    press(2);
    // This press reports the pending failure, which is message 2, and tries the file again.
    EXPECT_EQ(studio.engine().messages().size(), 2);
    fadeTicks(5);
    // The retry fails in its turn during the ticks, which makes message 3.
    EXPECT_EQ(studio.engine().messages().size(), 3);
    EXPECT_EQ(cart(2).colour, cartcolour::kLoaded);
    EXPECT_EQ(cart(2).textColour, cartcolour::kBlackText);
}

TEST_F(Carts, AFileThatEndsBetweenTwoTicksStillShowsPlayed)
{
    addFile("Short.mp3", 3);
    fill(1, "Short", 3);
    press(1);
    fadeTicks(1);
    // The tick before the end comes 0.3 s early, the next one after the end.
    studio.clock.advance(2600);
    studio.engine().TimerFadeTimer();
    EXPECT_EQ(cart(1).caption, "Short 00:00:00");
    EXPECT_EQ(cart(1).colour, cartcolour::kPlaying);
    studio.clock.advance(500);
    // The clock is now 3.2 s in, past the end, so this tick finds the file over even though no
    // tick fell on the end itself.
    studio.engine().TimerFadeTimer();
    EXPECT_EQ(cart(1).colour, cartcolour::kPlayed);
    EXPECT_EQ(cart(1).caption, "Short 00:00:03");
    EXPECT_EQ(cart(1).textColour, cartcolour::kBlackText);
}

TEST_F(Carts, ALengthNotYetKnownNeverEndsOrCountsDown)
{
    // Realistic players stay in Transitioning until the simulated delays run out; here the length
    // arrives 2 s after the start.
    studio.useRealisticPlayers();
    SimulatedMedia late;
    late.durationDelayMs = 2000;
    addFile("Late.mp3", 4, late);
    fill(1, "Late", 4);
    press(1);
    EXPECT_EQ(player(1).playState(), PlayState::Transitioning);
    // Eighteen ticks, 1.8 s, stay within the 2 s delay. Without a length the caption keeps the
    // full time, the cart keeps playing and the lamp stays off.
    for (int i = 0; i < 18; ++i) {
        fadeTicks(1);
        ASSERT_EQ(cart(1).colour, cartcolour::kPlaying) << i;
        ASSERT_EQ(cart(1).caption, "Late 00:00:04") << i;
        ASSERT_FALSE(cart(1).led) << i;
    }
    // By now the player has left Transitioning, and the countdown starts on the following ticks.
    ASSERT_EQ(player(1).playState(), PlayState::Playing);
    fadeTicks(4);
    EXPECT_EQ(cart(1).caption, "Late 00:00:03");
    fadeTicks(40);
    EXPECT_EQ(cart(1).colour, cartcolour::kPlayed);
}

TEST_F(Carts, ASecondPressWhileTheCartStillStartsFadesItInsteadOfStartingAgain)
{
    studio.useRealisticPlayers();
    addFile("Slow.mp3", 20);
    fill(1, "Slow", 20);
    press(1);
    // The second press comes before any tick, while the player is still starting up. The cart
    // fades instead of restarting, and no skip is reported.
    press(1);
    fadeTicks(1);
    EXPECT_TRUE(cart(1).fading);
    fadeTicks(40);
    EXPECT_EQ(cart(1).colour, cartcolour::kPlayed);
    EXPECT_EQ(player(1).playState(), PlayState::Stopped);
    EXPECT_EQ(studio.engine().message(), QString()) << "a cart stopped by hand is no skip";
}

TEST_F(Carts, CartsPlayOnWhateverTheMainDecksDo)
{
    addFile("Over.mp3", 60);
    fill(1, "Over", 60);
    // The main decks start, a cart is fired over them, then drop now and two stops follow. After
    // 60 ticks the decks are silent while the cart plays on at full volume.
    studio.engine().VrDemoButtonStartClick();
    studio.tick(20);
    press(1);
    studio.tick(2);
    studio.engine().PanelDropNowClick();
    studio.engine().VrDemoButtonStopClick();
    studio.engine().VrDemoButtonStopClick();
    studio.tick(60);
    EXPECT_EQ(studio.playingCount(), 0) << "the main decks faded out";
    EXPECT_EQ(player(1).playState(), PlayState::Playing);
    EXPECT_EQ(player(1).volume(), 100);
    EXPECT_EQ(cart(1).colour, cartcolour::kPlaying);
}

} // namespace
} // namespace kelvo
