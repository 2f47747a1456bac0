#include "platform/ui/WindowPlacement.h"

#include <gtest/gtest.h>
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
        EXPECT_EQ(placeOnNearestScreen(frame, screens), expected) << frame.x() << "," << frame.y();
    EXPECT_EQ(placeOnNearestScreen(QRect(-150, -150, 300, 200), {}), QPoint(-150, -150));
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
