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

} // namespace
} // namespace kelvo
