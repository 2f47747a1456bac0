/*
 * Checks three pieces of the encoder level display: the colour helpers `ColorShift` and
 * `DrawBevelFrame`, the painted face of `TBoxButton`, and `TfrmVUMeterEncoders` following the
 * level meter of a `TEncoderList`. The last test pushes raw sample blocks into the list on the
 * test thread and polls the frame's bar positions while the Qt event loop runs. It also checks
 * that a hidden frame, or one that has been through `Done`, stops updating.
 */
#include "broadcaster/engine/TEncoderList.h"
#include "broadcaster/shell/ui/common/ColorTools.h"
#include "broadcaster/shell/ui/common/TBoxButton.h"
#include "broadcaster/shell/ui/common/TfrmVUMeterEncoders.h"
#include "platform/capture/ManualSource.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace kelvo {
namespace {

// `ColorShift` adds the delta to each of red, green and blue, clamps each result to 0..254 and
// keeps alpha. For example, 250 + 30 gives 254, 10 - 30 gives 0, and white shifted by 30 gives 254
// rather than 255.
TEST(ColorTools, ShiftKeepsEveryComponentWithinZeroTo254)
{
    struct Case
    {
        QColor from;
        int delta;
        QColor to;
    };
    // The last case has alpha 128, which `ColorShift` must carry through unchanged.
    const Case cases[] = {{Qt::white, 30, QColor(254, 254, 254)},
                          {QColor(10, 100, 250), 30, QColor(40, 130, 254)},
                          {QColor(10, 100, 250), -30, QColor(0, 70, 220)},
                          {QColor(0, 0, 0, 128), 5, QColor(5, 5, 5, 128)}};
    for (const Case& c : cases)
        EXPECT_EQ(ColorShift(c.from, c.delta), c.to) << c.from.name().toStdString();
}

TEST(ColorTools, BevelIsLightTopLeftAndDarkBottomRightAndKeepsThePen)
{
    const QColor face(100, 100, 100);
    struct Case
    {
        BevelStyle style;
        QColor topLeft;
        QColor bottomRight;
    };
    // With face 100 and a shift of 30, Raised is 130 on the top-left edges and 70 on the
    // bottom-right edges, and Lowered swaps the two. Flat paints the face on both. None paints
    // nothing, so the white fill shows through.
    const Case cases[] = {{BevelStyle::Raised, QColor(130, 130, 130), QColor(70, 70, 70)},
                          {BevelStyle::Lowered, QColor(70, 70, 70), QColor(130, 130, 130)},
                          {BevelStyle::Flat, face, face},
                          {BevelStyle::None, Qt::white, Qt::white}};
    for (const Case& c : cases) {
        QImage image(10, 10, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        const QPen pen(Qt::red, 3, Qt::DashLine);
        painter.setPen(pen);
        // For the rectangle (1,1)-(8,8), the sampled pixels sit at the middle of each edge: x=1
        // and y=1 for top-left, x=8 and y=8 for bottom-right.
        DrawBevelFrame(painter, QRect(QPoint(1, 1), QPoint(8, 8)), face, 30, c.style);
        // `DrawBevelFrame` must put back the caller's dashed red pen after drawing.
        EXPECT_EQ(painter.pen(), pen);
        painter.end();
        EXPECT_EQ(image.pixelColor(1, 4), c.topLeft) << int(c.style);
        EXPECT_EQ(image.pixelColor(4, 1), c.topLeft) << int(c.style);
        EXPECT_EQ(image.pixelColor(8, 4), c.bottomRight) << int(c.style);
        EXPECT_EQ(image.pixelColor(4, 8), c.bottomRight) << int(c.style);
    }
}

// The corner pixel is the black outline. The pixel just inside it, at (1,5), is the colour shifted
// by +30, the same highlight a raised bevel uses. The interior pixel is the plain colour.
TEST(BoxButton, PaintsItsColourOutlinedInBlack)
{
    TBoxButton button;
    button.resize(40, 20);
    button.setColor(QColor(0, 128, 0));
    EXPECT_EQ(button.color(), QColor(0, 128, 0));
    const QImage face = button.grab().toImage();
    EXPECT_EQ(face.pixelColor(0, 0), QColor(Qt::black));
    EXPECT_EQ(face.pixelColor(5, 10), QColor(0, 128, 0));
    EXPECT_EQ(face.pixelColor(1, 5), ColorShift(QColor(0, 128, 0), 30));
}

// Blocks of a full-scale square wave, so the meter shows a full bar.
std::vector<std::int16_t> loudBlock()
{
    // The sample values flip sign every 40 samples: for i = 0..39, i/40 is 0 and gives -32767; for
    // i = 40..79 it is 1 and gives 32767.
    std::vector<std::int16_t> samples(4410 * 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = (i / 40) % 2 ? 32767 : -32767;
    return samples;
}

TEST(EncodersLevelFrame, FollowsTheListsMeterUntilDone)
{
    QtMainLoop loop(qApp);
    // Each encoder index gets a fresh `ManualSource`, so no real capture device is opened.
    TEncoderList list(loop, [](int) { return std::make_unique<ManualSource>(); }, {});
    TfrmVUMeterEncoders frame;
    frame.resize(56, 200);
    frame.show();
    frame.Init(list);
    const std::vector<std::int16_t> block = loudBlock();
    const auto feed = [&] {
        // The byte count is the sample count times two, because each `int16_t` takes two bytes.
        list.PipelineData(reinterpret_cast<const std::uint8_t*>(block.data()),
                          std::int32_t(block.size() * 2));
    };
    // Feeds loud blocks until the meter shows them, at most five seconds.
    const auto feedUntilShown = [&] {
        feed();
        const QDeadlineTimer deadline(5000);
        // Blocks keep arriving while the test polls, because the meter may need several blocks
        // before the bar reaches 90. `qWait` lets queued refreshes run between feeds.
        while (frame.leftPosition() < 90 && !deadline.hasExpired()) {
            QTest::qWait(20);
            feed();
        }
    };
    // Loud blocks while the meter is zeroed: it must stay at zero.
    const auto expectNoRefresh = [&](const char* why) {
        // `SetLevels(-255, -255, 1)` drives the bar to 0, so any later refresh caused by the loud
        // block would lift it above 0 within the 200 ms wait.
        frame.SetLevels(-255, -255, 1);
        feed();
        QTest::qWait(200);
        EXPECT_EQ(frame.leftPosition(), 0) << why;
    };
    feedUntilShown();
    EXPECT_GE(frame.leftPosition(), 90);
    EXPECT_GE(frame.rightPosition(), 90);

    // Hidden, it is not refreshed (nor wakes the main thread); shown again, it is.
    frame.hide();
    // The frame was hidden just before this check, so the loud block must not lift the zeroed bar.
    expectNoRefresh("no refresh while hidden");
    frame.show();
    feedUntilShown();
    EXPECT_GE(frame.leftPosition(), 90);

    // After `Done`, the frame no longer follows the list even though it is still shown.
    frame.Done();
    expectNoRefresh("no refresh after Done");
}

} // namespace
} // namespace kelvo
