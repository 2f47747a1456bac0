#include "platform/ui/CloseOnTermination.h"
#include "testsupport/XDesktop.h"

#include <QApplication>
#include <QRegularExpression>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <optional>

namespace kelvo {
namespace {

TEST(CloseOnTerminationOnX, TheCloseSeesWhereTheWindowManagerLastPutTheWindow)
{
    if (const auto missing = test::missingDesktopTools())
        GTEST_SKIP() << missing->toStdString();
    test::runUnderXvfb("UnderXvfbTermination.*");
}

QPoint placeOf(const QWidget& window)
{
    QString out;
    test::xdotool({"getwindowgeometry", QString::number(window.winId())}, &out);
    const QRegularExpressionMatch match =
        QRegularExpression("Position: (-?\\d+),(-?\\d+)").match(out);
    return match.hasMatch() ? QPoint(match.captured(1).toInt(), match.captured(2).toInt())
                            : QPoint(-1, -1);
}

// The end of the session or a signal comes in just after the window
// manager moved the window, before the program read of the move: the close
// keeps the place the window is at, as a close by the window manager does.
TEST(UnderXvfbTermination, AnEndRightAfterAMoveClosesOnTheNewPlace)
{
    if (!test::underXvfb())
        GTEST_SKIP() << "runs under Xvfb, started by CloseOnTerminationOnX";
    const test::WindowManager windowManager;
    ASSERT_TRUE(windowManager.ready());
    // Frameless as the studios are: where the X server has it is its place.
    QWidget window(nullptr, Qt::FramelessWindowHint);
    window.resize(300, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, test::kWindowManagerWaitMs));
    ASSERT_TRUE(test::activateByWindowManager(&window));
    std::optional<QPoint> closedAt;
    const CloseOnTermination termination([&] {
        closedAt = window.pos();
        window.close();
    });

    // Without the event loop between: the program has not yet read the move.
    ASSERT_TRUE(test::xdotool({"windowmove", "--sync", QString::number(window.winId()), "237",
                               "141"}));
    const QPoint moved = placeOf(window);
    ASSERT_EQ(moved, QPoint(237, 141));
    QEvent quit(QEvent::Quit);
    QCoreApplication::sendEvent(qApp, &quit);
    ASSERT_TRUE(closedAt.has_value());
    EXPECT_EQ(*closedAt, moved);
}

} // namespace
} // namespace kelvo
