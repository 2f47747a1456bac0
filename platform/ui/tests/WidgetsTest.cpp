/*
 * Exercises the platform widgets one at a time through their public API, signals and events. It
 * covers value clamping and change signals, lit segment counts and the regions repainted, and the
 * clock's text and wake-up delays. It also covers text cut to a character count, toggling, the
 * bar's two signals, and which children let a press drag the window.
 */
#include "platform/core/Clock.h"
#include "platform/ui/DemoButton.h"
#include "platform/ui/LedClock.h"
#include "platform/ui/LedNumber.h"
#include "platform/ui/LevelBar.h"
#include "platform/ui/MatrixDisplay.h"
#include "platform/ui/OkCancelBar.h"
#include "platform/ui/PowerButton.h"
#include "platform/ui/WindowDrag.h"
#include "testsupport/MouseDrag.h"

#include <QLabel>
#include <QPaintEvent>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

TEST(LedNumber, KeepsItsValueInsideTheRangeAndSignalsOnlyChanges)
{
    // Minimum 1, maximum 100, start 150, as the checks below show.
    LedNumber number(3, 1, 100, 150);
    EXPECT_EQ(number.value(), 100) << "the start value is clamped too";
    QSignalSpy changed(&number, &LedNumber::valueChanged);
    // A step from the maximum leaves the value at 100 and emits nothing.
    number.step(1);
    EXPECT_EQ(changed.count(), 0);
    number.setValue(-5);
    EXPECT_EQ(number.value(), 1);
    EXPECT_EQ(number.intValue(), 1);
    EXPECT_EQ(changed.count(), 1);
}

TEST(LevelBar, LightsSegmentsInProportionAndClamps)
{
    LevelBar bar(Qt::Vertical, 1000);
    // Value and lit segments out of 20 on a scale of 1000, so one segment is 50. The count is
    // rounded: 24 is 0.48 of a segment and lights none, 26 is 0.52 and lights one.
    const std::pair<int, int> cases[] = {{0, 0},  {500, 10}, {1000, 20}, {2000, 20},
                                         {-3, 0}, {24, 0},   {26, 1}};
    for (const auto& [value, lit] : cases) {
        bar.setValue(value);
        EXPECT_EQ(bar.litSegments(), lit) << value;
    }
}

// The paint events a widget gets and the area they cover.
class PaintSpy final : public QObject
{
public:
    explicit PaintSpy(QWidget& widget) { widget.installEventFilter(this); }
    int count = 0;
    QRegion painted;

protected:
    // Returns false so the widget still paints; the spy only watches.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++count;
            painted |= static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }
};

// A meter moves many times a second: a move within a segment paints
// nothing, a move across segments paints those segments and no others.
TEST(LevelBar, PaintsAgainOnlyTheSegmentsThatWentOnOrOff)
{
    LevelBar bar(Qt::Vertical, 100);
    bar.resize(7, 100); // segments of 5 pixels, segment 0 at the bottom
    bar.setValue(50);
    bar.show();
    QCoreApplication::processEvents();
    PaintSpy spy(bar);
    bar.setValue(52); // still 10 lit
    QCoreApplication::processEvents();
    EXPECT_EQ(spy.count, 0);
    bar.setValue(64); // 13 lit: segments 10 to 12 went on
    bar.setValue(66);
    QCoreApplication::processEvents();
    EXPECT_EQ(spy.count, 1) << "one paint for the moves between two looks";
    // Segment 12's top is 13 segments of 5 pixels above the bottom at y 100, so the region is y 35
    // for 15 pixels.
    const QRect segments1012(0, 100 - 13 * 5, 7, 3 * 5);
    EXPECT_TRUE(segments1012.contains(spy.painted.boundingRect()))
        << "painted " << spy.painted.boundingRect().y() << "+"
        << spy.painted.boundingRect().height();
    EXPECT_FALSE(spy.painted.isEmpty());
    spy.painted = {};
    bar.setValue(0);
    QCoreApplication::processEvents();
    // Going to 0 turns off segments 0 to 12, the bottom 65 pixels.
    EXPECT_TRUE(QRect(0, 100 - 13 * 5, 7, 13 * 5).contains(spy.painted.boundingRect()));
    EXPECT_TRUE(bar.testAttribute(Qt::WA_OpaquePaintEvent)) << "nothing behind it painted again";
}

TEST(LedClock, ShowsTheInjectedWallTime)
{
    // The hand-set clock starts two seconds before midnight; 3000 ms later, after a tick, the text
    // wraps to 00:00:01.
    ManualClock clock(QDateTime(QDate(2026, 3, 1), QTime(23, 59, 58)));
    LedClock display(clock);
    EXPECT_EQ(display.shownText(), "23:59:58");
    clock.advance(3000);
    display.tick();
    EXPECT_EQ(display.shownText(), "00:00:01");
}

TEST(LedClock, WakesJustAfterEachSecondAndNotWhileHidden)
{
    // Milliseconds into the second against the wait, which runs to 5 ms past the next second: 0
    // waits 1005, 400 waits 605, 999 waits 6.
    const std::pair<int, int> cases[] = {{0, 1005}, {400, 605}, {999, 6}};
    for (const auto& [millisecond, wait] : cases)
        EXPECT_EQ(LedClock::nextTickMs(millisecond), wait) << millisecond;
    ManualClock clock;
    LedClock display(clock);
    EXPECT_FALSE(display.ticking()) << "never shown";
    display.show();
    EXPECT_TRUE(display.ticking());
    display.hide();
    EXPECT_FALSE(display.ticking());
}

TEST(MatrixDisplay, KeepsToItsCharacterCount)
{
    MatrixDisplay matrix("VrMatrix1", 7, Qt::cyan);
    // Nineteen characters into a display of 7 keeps the first seven.
    matrix.setText("LOADING PLEASE WAIT");
    EXPECT_EQ(matrix.text(), "LOADING");
}

TEST(PowerButton, TogglesOnEachPress)
{
    PowerButton button("VrPowerButtonHold", "Hold");
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_TRUE(button.isChecked());
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_FALSE(button.isChecked());
}

TEST(OkCancelBar, ReportsEachButton)
{
    OkCancelBar bar;
    QSignalSpy accepted(&bar, &OkCancelBar::accepted);
    QSignalSpy rejected(&bar, &OkCancelBar::rejected);
    QTest::mouseClick(bar.okButton(), Qt::LeftButton);
    QTest::mouseClick(bar.cancelButton(), Qt::LeftButton);
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_EQ(rejected.count(), 1);
}

TEST(WindowDrag, LabelsPassThePressButButtonsKeepIt)
{
    QWidget window(nullptr, Qt::FramelessWindowHint);
    auto* layout = new QVBoxLayout(&window);
    auto* label = new QLabel("The radio automation software", &window);
    auto* button = new DemoButton("VrDemoButtonOK", "OK", &window);
    layout->addWidget(label);
    layout->addWidget(button);
    WindowDrag::enable(&window);
    window.move(100, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // The label leaves the press unhandled, so the window follows the drag by 15,10. The button
    // takes the press, and the window does not move.
    EXPECT_EQ(test::dragWindow(label, QPoint(15, 10)), QPoint(15, 10));
    EXPECT_EQ(test::dragWindow(button, QPoint(15, 10)), QPoint(0, 0));
}

} // namespace
} // namespace kelvo
