#include "platform/ui/WindowPlacement.h"

#include <gtest/gtest.h>
#include <limits>
#include <utility>

namespace kelvo {
namespace {

TEST(WindowLayoutTest, AWindowIsPlacedWhollyOnTheScreen)
{
    const QRect screen(0, 0, 640, 480);
    const std::pair<QRect, QRect> cases[] = {
        {QRect(10, 20, 300, 200), QRect(10, 20, 300, 200)},       // already on it
        {QRect(3000, 2000, 300, 200), QRect(340, 280, 300, 200)}, // saved on a larger screen
        {QRect(-500, -40, 300, 200), QRect(0, 0, 300, 200)},
        {QRect(100, 100, 1000, 680), QRect(0, 0, 640, 480)}, // the default size of a larger screen
    };
    for (const auto& [frame, expected] : cases)
        EXPECT_EQ(placeOnScreen(frame, screen), expected);
    EXPECT_EQ(placeOnScreen(QRect(1700, 50, 200, 100), QRect(1600, 0, 1280, 1024)),
              QRect(1700, 50, 200, 100));
}

TEST(WindowLayoutTest, AFixedWindowComesBackOntoTheNearestScreen)
{
    const QList<QRect> screens{QRect(0, 0, 1280, 1024), QRect(1280, 0, 800, 600)};
    const std::pair<QRect, QPoint> cases[] = {
        {QRect(100, 50, 800, 572), QPoint(100, 50)},     // on the first screen
        {QRect(1300, 10, 300, 200), QPoint(1300, 10)},   // on the second
        {QRect(300, -150, 800, 572), QPoint(300, 0)},    // the clock above the screen
        {QRect(1200, 100, 300, 200), QPoint(1280, 100)}, // across both: onto the one with most
        {QRect(2500, 700, 300, 200), QPoint(1780, 400)}, // beyond the second
        {QRect(-900, 1100, 300, 200), QPoint(0, 824)},   // below and left of the first
        {QRect(10, 10, 1500, 1100), QPoint(0, 0)},       // larger than any: its corner shows
    };
    for (const auto& [frame, expected] : cases)
        EXPECT_EQ(placeOnNearestScreen(frame.x(), frame.y(), frame.size(), screens), expected)
            << frame.x() << "," << frame.y();
    EXPECT_EQ(placeOnNearestScreen(-150, -150, QSize(300, 200), {}), QPoint(-150, -150));
}

// Places a file may hold at the ends of the number range: far right lands on
// the rightmost screen, far left on the leftmost, with nothing overflowing on
// the way (the window's far edge and its gaps lie beyond the int range).
TEST(WindowLayoutTest, APlaceAtAnEndOfTheNumberRangeLandsOnTheOutermostScreenOnItsSide)
{
    const QList<QRect> screens{QRect(0, 0, 1280, 1024), QRect(1280, 0, 1280, 1024)};
    const QSize window(800, 572);
    constexpr qint64 kIntMax = std::numeric_limits<int>::max();
    constexpr qint64 kIntMin = std::numeric_limits<int>::min();
    constexpr qint64 kWideMax = std::numeric_limits<qint64>::max();
    constexpr qint64 kWideMin = std::numeric_limits<qint64>::min();
    const struct
    {
        qint64 left;
        qint64 top;
        QPoint expected;
    } cases[] = {
        {2147483000, 100, QPoint(1760, 100)},  {-2147483600, 100, QPoint(0, 100)},
        {kIntMax, kIntMax, QPoint(1760, 452)}, {kIntMin, kIntMin, QPoint(0, 0)},
        {kWideMax, 100, QPoint(1760, 100)},    {kWideMin, 100, QPoint(0, 100)},
        {100, kWideMin, QPoint(100, 0)},       {1500, kWideMax, QPoint(1500, 452)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(placeOnNearestScreen(c.left, c.top, window, screens), c.expected)
            << c.left << "," << c.top;
    EXPECT_EQ(placeOnNearestScreen(kWideMax, kWideMin, window, {}), QPoint(kIntMax, kIntMin));
}

TEST(WindowLayoutTest, ANoticeGoesWhereItCoversNoneOfItsOwner)
{
    const QRect screen(0, 0, 1280, 1024);
    const QSize notice(400, 120);
    const std::pair<QRect, QPoint> cases[] = {
        {QRect(240, 200, 800, 600), QPoint(240, 800)}, // below
        {QRect(240, 400, 800, 600), QPoint(240, 280)}, // no room below: above
        {QRect(0, 0, 800, 1000), QPoint(800, 0)},      // nor above: to the right
        {QRect(480, 0, 800, 1000), QPoint(80, 0)},     // to the left
        {QRect(1000, 950, 400, 60), QPoint(880, 830)}, // below runs off: slid along, above
        {QRect(0, 0, 1280, 1024), QPoint(880, 904)},   // nowhere clear: the corner
    };
    for (const auto& [owner, expected] : cases)
        EXPECT_EQ(placeClearOf(notice, owner, screen), expected) << owner.x() << "," << owner.y();
}

} // namespace
} // namespace kelvo
