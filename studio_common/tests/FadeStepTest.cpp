#include "studio_common/FadeStep.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

TEST(FadeStep, TenthOfAPercentPerTickRoundedHalvesToEven)
{
    // seconds -> step: 100 / seconds, 12.5 -> 12 and 2.5 would give 2
    const int cases[][2] = {{1, 100}, {3, 33},  {6, 17}, {7, 14},
                            {8, 12},  {10, 10}, {20, 5}, {40, 2}};
    for (const auto& [seconds, step] : cases)
        EXPECT_EQ(fadeStep(seconds), step) << seconds << " s";
}

} // namespace
} // namespace kelvo
