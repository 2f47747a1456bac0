#include "platform/ui/PlaceAsShown.h"
#include "testsupport/XDesktop.h"

#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

TEST(PlaceAsShownOnX, APlaceToKeepIsWhereTheServerHasTheWindow)
{
    if (const auto missing = test::missingDesktopTools())
        GTEST_SKIP() << missing->toStdString();
    test::runUnderXvfb("Windows/UnderXvfbPlaces.*");
}

class UnderXvfbPlaces : public ::testing::TestWithParam<Qt::WindowFlags>
{
};

// The window manager moves the window and the program has not yet heard of
// it (no event loop between), as when Qt misses the move that placed a new
// window: the place asked of the server is the one Qt reads once it hears.
TEST_P(UnderXvfbPlaces, TheServersPlaceBeforeTheProgramHearsOfTheMove)
{
    if (!test::underXvfb())
        GTEST_SKIP() << "runs under Xvfb, started by PlaceAsShownOnX";
    const test::WindowManager windowManager;
    ASSERT_TRUE(windowManager.ready());
    QWidget window(nullptr, GetParam());
    window.resize(300, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, test::kWindowManagerWaitMs));
    ASSERT_TRUE(test::activateByWindowManager(&window));
    const QPoint before = window.pos();
    EXPECT_EQ(placeAsShown(window), before);

    ASSERT_TRUE(
        test::xdotool({"windowmove", "--sync", QString::number(window.winId()), "237", "141"}));
    const QPoint unheard = placeAsShown(window);
    EXPECT_EQ(window.pos(), before) << "the program heard of the move before the check";
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.pos() != before; }, 5000));
    EXPECT_EQ(unheard, window.pos());
}

INSTANTIATE_TEST_SUITE_P(Windows, UnderXvfbPlaces,
                         ::testing::Values(Qt::FramelessWindowHint, Qt::Window),
                         [](const auto& info) {
                             return std::string(info.param & Qt::FramelessWindowHint ? "Frameless"
                                                                                     : "Framed");
                         });

} // namespace
} // namespace kelvo
