/*
 * Tests what the operator's presses do to the cart slots: left and right presses, filling through
 * the search form, Unmark All, Remove All and the fade speed controls. Each test starts the engine
 * with four carts on the fixture's manual clock and simulated players, then checks captions,
 * colours, the slot mark, log rows and song changes.
 */
#include "cart_machine/tests/CartFixture.h"
#include "platform/dbase/Cursor.h"
#include "platform/dbase/Filter.h"

#include <gtest/gtest.h>

namespace kelvo::test {
namespace {

std::vector<AudioItem> pressCarts()
{
    AudioItem forecast = CartFixture::item("Weather Desk", "Forecast", "forecast.mp3", 7);
    // The Dynamic type makes the caption show "(Dynamic)" in place of a time until the cart plays.
    forecast.type = "Dynamic";
    return {CartFixture::item("Station", "Top of the Hour", "top.mp3", 205),
            CartFixture::item("Corner Bakery", "Fresh Bread", "bread.mp3", 60),
            CartFixture::item("Station", "A Title Longer Than Its Slot", "long.mp3", 10), forecast};
}

class CartPresses : public ::testing::Test
{
protected:
    CartPresses() { fx.start(); }
    const CartEngine::Slot& slot(int n) { return fx.engine->slot(n); }

    CartFixture fx{pressCarts()};
};

TEST_F(CartPresses, AnEmptySlotIsMarkedForTheSearchFormWhichFillsOnlyThatSlot)
{
    CartEngine& engine = *fx.engine;
    // The mark starts as CW1, becomes CW5 when empty slot 5 is pressed, and becomes x once a
    // Select fills the slot.
    EXPECT_EQ(engine.cartMark(), "CW1");
    EXPECT_EQ(engine.leftPress(5), CartEngine::Press::ChooseItem);
    EXPECT_EQ(engine.cartMark(), "CW5");
    // Cancel in the search form: the slot stays empty, nothing plays.
    EXPECT_EQ(slot(5).texts.caption, "Cart Slot 5 Empty");
    fx.fill(5, "A Title Longer Than Its Slot");
    EXPECT_EQ(engine.cartMark(), "x");
    // The 28-character title is cut to its first 23 characters plus two dots, and the cut title
    // replaces it in the slot's fields.
    EXPECT_EQ(slot(5).texts.caption, "A Title Longer Than Its.. 00:00:10");
    EXPECT_EQ(slot(5).texts.title, "A Title Longer Than Its..");
    EXPECT_EQ(slot(5).colour, cartcolour::kLoaded);
    for (int n = 1; n <= kCartSlotCount; ++n)
        EXPECT_EQ(slot(n).colour, n == 5 ? cartcolour::kLoaded : cartcolour::kEmpty) << n;

    // The cut title is what the log and the broadcaster get.
    engine.leftPress(5);
    EXPECT_EQ(fx.playLogRows(),
              QStringList{"Station|A Title Longer Than Its..|00:00:10|Jingle|Cart"});
    ASSERT_EQ(fx.songChanges.size(), 1);
    // The dots are sent percent-encoded as %2E.
    EXPECT_TRUE(fx.songChanges[0].contains("&title=A%20Title%20Longer%20Than%20Its%2E%2E&"))
        << fx.songChanges[0].toStdString();

    // A filter that leaves no row: Select fills nothing.
    engine.leftPress(6);
    // With this filter the search form has no row to select.
    fx.data->MPDATA()->setFilter(dbase::Filter::equals("TITLE", "Nothing Like This"));
    fx.data->MPDATA()->setFiltered(true);
    fx.search->updateRecordCount();
    fx.search->selectClicked();
    EXPECT_EQ(slot(6).texts.caption, "Cart Slot 6 Empty");
    // The mark is cleared even though nothing was filled.
    EXPECT_EQ(engine.cartMark(), "x");
}

TEST_F(CartPresses, ADynamicItemShowsItsTimeFromThePlayerOnceItPlays)
{
    CartEngine& engine = *fx.engine;
    fx.fill(4, "Forecast");
    // Until it plays, the caption has no time.
    EXPECT_EQ(slot(4).texts.caption, "Forecast (Dynamic)");
    engine.leftPress(4);
    fx.tick();
    // After one tick the time comes from the player: 7 s.
    EXPECT_EQ(slot(4).texts.caption, "Forecast 00:00:07");
    // 80 ticks, 8 s, pass the 7 s end, and the caption shows the full length again.
    fx.tick(80);
    EXPECT_EQ(slot(4).texts.caption, "Forecast 00:00:07");
    EXPECT_EQ(slot(4).colour, cartcolour::kPlayed);
}

TEST_F(CartPresses, TheRightButtonEmptiesOnlyASlotThatDoesNotPlay)
{
    CartEngine& engine = *fx.engine;
    fx.fill(2, "Fresh Bread");
    engine.leftPress(2);
    // Ignored while the cart plays.
    engine.rightPress(2);
    EXPECT_EQ(slot(2).colour, cartcolour::kPlaying);
    // A second press fades the cart; a double click thus plays it for one fade.
    engine.leftPress(2);
    EXPECT_TRUE(engine.player(1).fading);
    fx.tick(50);
    EXPECT_EQ(slot(2).colour, cartcolour::kPlayed);
    engine.rightPress(2);
    // Once played, the right button empties the slot.
    EXPECT_EQ(slot(2).texts.caption, "Cart Slot 2 Empty");
    EXPECT_EQ(slot(2).colour, cartcolour::kEmpty);
    // The hidden fields stay; the caption alone makes the slot empty.
    EXPECT_EQ(slot(2).texts.file, "bread.mp3");
    // Pressing it now asks for an item, as for any empty slot.
    EXPECT_EQ(engine.leftPress(2), CartEngine::Press::ChooseItem);
}

TEST_F(CartPresses, UnmarkAllAndRemoveAll)
{
    CartEngine& engine = *fx.engine;
    fx.fill(1, "Top of the Hour");
    fx.fill(3, "A Title Longer Than Its Slot");
    engine.leftPress(3);
    // 102 ticks, 10.2 s, carry the 10 s cart past its end.
    fx.tick(102);
    ASSERT_EQ(slot(3).colour, cartcolour::kPlayed);

    // Played slots go back to loaded; empty ones stay empty.
    engine.unmarkAll();
    EXPECT_EQ(slot(3).colour, cartcolour::kLoaded);
    EXPECT_EQ(slot(3).fontColour, cartcolour::kBlackText);
    EXPECT_EQ(slot(2).colour, cartcolour::kEmpty);

    // Remove All asks first; a No leaves every slot as it was.
    fx.dialogs.answerConfirm(false);
    engine.removeAll();
    EXPECT_EQ(slot(1).texts.caption, "Top of the Hour 00:03:25");
    fx.dialogs.answerConfirm(true);
    engine.removeAll();
    for (int n = 1; n <= kCartSlotCount; ++n) {
        EXPECT_EQ(slot(n).texts.caption, emptyCartCaption(n));
        EXPECT_EQ(slot(n).colour, cartcolour::kEmpty);
    }
    // As with the right button, only the caption is reset; the title field keeps its value.
    EXPECT_EQ(slot(1).texts.title, "Top of the Hour");
}

TEST_F(CartPresses, TheFadeSpeedStaysWithinOneToTwenty)
{
    CartEngine& engine = *fx.engine;
    // Starts at 5; thirty raises stop at 20 and thirty lowers stop at 1.
    EXPECT_EQ(engine.fadeSpeed(), 5);
    for (int i = 0; i < 30; ++i)
        engine.raiseFadeSpeed();
    EXPECT_EQ(engine.fadeSpeed(), 20);
    for (int i = 0; i < 30; ++i)
        engine.lowerFadeSpeed();
    EXPECT_EQ(engine.fadeSpeed(), 1);
}

} // namespace
} // namespace kelvo::test
