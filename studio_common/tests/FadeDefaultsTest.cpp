/*
 * Checks how the three fade values are read from a defaults file. Each line is clamped to its own
 * range, a line that is not a whole number takes that line's default, and a missing file yields no
 * value.
 */
#include "studio_common/FadeDefaults.h"

#include "testsupport/TestEnvironment.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

TEST(FadeDefaults, LinesAreClampedAndNonNumbersTakeTheirOwnDefault)
{
    struct Case
    {
        QByteArray content;
        FadeDefaults expected;
    };
    // The first two values clamp to 1..10 and the third to 1..100, with defaults 3, 3 and 70. For
    // example, "0", "99" and "x" give 1, 10 and 70, "2.5" gives 3, and " 4 " with spaces still
    // reads as 4.
    const Case cases[] = {
        {"5\r\n7\r\n40\r\n", {5, 7, 40}},
        {"0\r\n99\r\nx\r\n", {1, 10, 70}},
        {"-3\r\n11\r\n101\r\n", {1, 10, 100}},
        {"x\r\n\r\n0\r\n", {3, 3, 1}},
        {" 4 \n2.5\n", {4, 3, 70}},
        {"", {3, 3, 70}},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content.toStdString());
        test::writeFile(dir.filePath("defaultsh.ini"), c.content);
        const auto values = readFadeDefaults(dir.path(), kOnAirDefaultsFileName);
        ASSERT_TRUE(values.has_value());
        EXPECT_EQ(*values, c.expected);
    }
}

TEST(FadeDefaults, MissingFileKeepsTheDialogsValuesAndOtherCaseIsFound)
{
    QTemporaryDir dir;
    EXPECT_FALSE(readFadeDefaults(dir.path(), kDJDefaultsFileName).has_value());
    // The file is written under this upper-case spelling, and the test expects the lookup by name
    // constant to find it.
    test::writeFile(dir.filePath("DJDEFAULTS.INI"), "2\r\n4\r\n60\r\n");
    const auto values = readFadeDefaults(dir.path(), kDJDefaultsFileName);
    ASSERT_TRUE(values.has_value());
    EXPECT_EQ(*values, (FadeDefaults{2, 4, 60}));
}

} // namespace
} // namespace kelvo
