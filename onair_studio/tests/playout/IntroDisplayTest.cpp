/*
 * Checks that the intro display counts down the whole seconds left of the song's intro as two
 * digits, showing 00 before START and after the intro.
 */
#include "onair_studio/tests/support/StudioFixture.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

TEST(IntroDisplay, ShowsTheWholeSecondsLeftOfTheIntro)
{
    test::Studio studio;
    test::Row song = test::item("Song", 200);
    song.item.intro1 = "00:01:15";
    studio.writePlaylist({song, test::item("Next", 60)});
    studio.activate();
    EXPECT_EQ(studio.engine().intro(), "00");
    studio.engine().VrDemoButtonStartClick();
    studio.tick(1);
    EXPECT_EQ(studio.engine().intro(), "75");
    // 660 ticks take 75 down to 9, which is 66 s at ten ticks a second.
    studio.tick(660);
    EXPECT_EQ(studio.engine().intro(), "09");
    studio.tick(100);
    EXPECT_EQ(studio.engine().intro(), "00");
}

} // namespace
} // namespace kelvo
