#include "platform/ui/WindowDrag.h"
#include "testsupport/XDesktop.h"

#include <QLabel>
#include <QRegularExpression>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

TEST(WindowDragOnX, AQuickClickLeavesTheWindowWhereItIs)
{
    if (const auto missing = test::missingDesktopTools())
        GTEST_SKIP() << missing->toStdString();
    test::runUnderXvfb("UnderXvfbAndOpenbox.*");
}

// The pointer's moves and clicks as staff make them, each seen by the
// window before the next.
void pointer(const QStringList& steps)
{
    ASSERT_TRUE(test::xdotoolLive(steps));
}

// Where the X server has the window: while the window manager moves it,
// the program may learn of it only at the end.
QPoint onScreen(const QWidget& window)
{
    QString out;
    test::xdotool({"getwindowgeometry", QString::number(window.winId())}, &out);
    const QRegularExpressionMatch match =
        QRegularExpression("Position: (-?\\d+),(-?\\d+)").match(out);
    return match.hasMatch() ? QPoint(match.captured(1).toInt(), match.captured(2).toInt())
                            : QPoint(-1, -1);
}

TEST(UnderXvfbAndOpenbox, QuickClickDoesNotGlueTheWindowButADragMovesIt)
{
    if (!test::underXvfb())
        GTEST_SKIP() << "runs under Xvfb, started by WindowDragOnX";
    const test::WindowManager windowManager;
    ASSERT_TRUE(windowManager.ready());
    QWidget window(nullptr, Qt::FramelessWindowHint);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel("The radio automation software", &window));
    window.resize(300, 200);
    WindowDrag::enable(&window);
    window.move(100, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, test::kWindowManagerWaitMs));
    ASSERT_TRUE(test::activateByWindowManager(&window));
    QTest::qWait(300);
    const QPoint before = onScreen(window);
    const QPoint middle = before + QPoint(150, 100);

    // A quick click (xdotool holds the button a few ms), then the pointer
    // goes on with no button held.
    pointer({"mousemove", QString::number(middle.x()), QString::number(middle.y())});
    pointer({"click", "1"});
    for (const QPoint step : {QPoint(80, 60), QPoint(200, 150), QPoint(260, 210)})
        pointer({"mousemove", QString::number(middle.x() + step.x()),
                 QString::number(middle.y() + step.y())});
    EXPECT_EQ(onScreen(window), before) << "the window followed the pointer after a click";
    // A window left glued lets go at Escape, so the drag below starts clean.
    test::xdotool({"key", "Escape"});
    QTest::qWait(300);

    const QPoint start = onScreen(window);
    const QPoint grab = start + QPoint(150, 100);
    pointer({"mousemove", QString::number(grab.x()), QString::number(grab.y())});
    pointer({"mousedown", "1"});
    for (const QPoint step : {QPoint(5, 3), QPoint(40, 30), QPoint(80, 60)})
        pointer({"mousemove", QString::number(grab.x() + step.x()),
                 QString::number(grab.y() + step.y())});
    pointer({"mouseup", "1"});
    const QPoint moved = onScreen(window) - start;
    // The window manager moves it from where the first motion was.
    EXPECT_GE(moved.x(), 70) << moved.x() << "," << moved.y();
    EXPECT_GE(moved.y(), 50) << moved.x() << "," << moved.y();
    EXPECT_LE(moved.x(), 80);
    EXPECT_LE(moved.y(), 60);
}

} // namespace
} // namespace kelvo
