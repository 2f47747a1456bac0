/*
 * Checks that tileRects splits an area into equal tiles, with the last tile absorbing the
 * remainder, and that ProgressSteps reports a percentage only when it crosses into a new step of
 * five.
 */
#include "database_tools/ledgerton/engine/Progress.h"
#include "database_tools/ledgerton/engine/TileLayout.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

TEST(WindowLayoutTest, TileHorizontalStacksTheWindowsAndTileVerticalSetsThemSideBySide)
{
    // Horizontal: 601 / 3 gives 200 with 1 left over, so the last tile is 201 high. Vertical: 800
    // / 3 gives 266, and the last tile takes 800 - 532 = 268.
    const QRect area(0, 0, 800, 601);
    EXPECT_EQ(tileRects(area, 3, TileMode::Horizontal),
              (std::vector<QRect>{QRect(0, 0, 800, 200), QRect(0, 200, 800, 200),
                                  QRect(0, 400, 800, 201)}));
    EXPECT_EQ(tileRects(area, 3, TileMode::Vertical),
              (std::vector<QRect>{QRect(0, 0, 266, 601), QRect(266, 0, 266, 601),
                                  QRect(532, 0, 268, 601)}));
    EXPECT_EQ(tileRects(area, 1, TileMode::Vertical), (std::vector<QRect>{area}));
    EXPECT_TRUE(tileRects(area, 0, TileMode::Horizontal).empty());
}

TEST(WindowLayoutTest, TheGaugeMovesInStepsOfFiveAndOnlyWhenTheStepChanges)
{
    std::vector<int> shown;
    // Over 1000 rows the callback fires 20 times, at 5, 10 and so on up to 100.
    ProgressSteps steps([&](int percent) { shown.push_back(percent); });
    for (int row = 1; row <= 1000; ++row)
        steps(row, 1000);
    std::vector<int> expected;
    for (int p = 5; p <= 100; p += 5)
        expected.push_back(p);
    EXPECT_EQ(shown, expected);
    // Reset reports 0 to the callback.
    steps.reset();
    EXPECT_EQ(shown.back(), 0);
    shown.clear();
    // A zero total counts as complete and reports 100.
    steps(0, 0);
    EXPECT_EQ(shown, std::vector<int>{100});
}

} // namespace
} // namespace kelvo
