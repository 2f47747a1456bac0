/*
 * Drives the main window over the test studio, whose clock only moves when the test ticks it. The
 * fixture writes a three-item playlist, builds and shows the window, and provides helpers. These
 * find a control by object name, click a button, read a label, or run studio ticks followed by a
 * window refresh. Label values checked after tick() therefore reflect the ticks just run. One test
 * plays the list, reads the on-air labels and drops to the second item. The other switches the
 * clock display and exits after a confirmed prompt.
 */
#include "onair_studio/tests/StudioFixture.h"
#include "onair_studio/ui/TLyoMainform.h"
#include "platform/ui/LedLamp.h"
#include "platform/ui/LedSlider.h"
#include "studio_common/PositionsFile.h"

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

using test::item;

class MainWindow : public ::testing::Test
{
protected:
    MainWindow()
    {
        studio.writePlaylist(
            {item("Opening", 20, "00:00:10"), item("Second", 20), item("Third", 20)});
        window = std::make_unique<TLyoMainform>(studio.engine(), studio.clock,
                                                PositionsFile(studio.root));
        window->show();
        // A short wait lets the event loop handle the show before tests inspect the window.
        QTest::qWait(50);
    }

    template <typename T> T* control(const char* name)
    {
        auto* found = window->findChild<T*>(QString::fromLatin1(name));
        // A missing control is reported by its name, and the helper still returns null.
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    void click(const char* name) { QTest::mouseClick(control<QPushButton>(name), Qt::LeftButton); }
    QString text(const char* name) { return control<QLabel>(name)->text(); }
    void tick(int count)
    {
        studio.tick(count);
        // Studio ticks alone do not repaint the labels; refresh() copies the engine state into
        // them.
        window->refresh();
    }

    test::Studio studio;
    std::unique_ptr<TLyoMainform> window;
};

TEST_F(MainWindow, StartPlaysTheListAndTheWindowShowsIt)
{
    ASSERT_TRUE(studio.engine().started());
    EXPECT_EQ(window->size(), QSize(800, 572));
    EXPECT_EQ(control<QTableWidget>("DBPlaylist")->item(0, 0)->text(), "Opening Artist");
    click("VrDemoButtonStart");
    // After 31 ticks, the tracker shows 00:00:03 and the cue point 00:00:07 away; together they
    // make up the 00:00:10 given to the first item.
    tick(31);
    EXPECT_EQ(text("DBEditArtist"), "Opening Artist");
    EXPECT_EQ(text("MaskEditTracker"), "00:00:03");
    EXPECT_EQ(text("MaskEditToCuePoint"), "00:00:07");
    EXPECT_EQ(text("PanelTime1"), "10:00:00");
    EXPECT_EQ(text("PanelTime2"), "10:00:10");
    EXPECT_FALSE(control<QPushButton>("VrDemoButtonPrior")->isEnabled());
    EXPECT_EQ(control<LedSlider>("VrScrollBarPlayer1")->value(), 1000);

    // Drop now lights drop lamp 2 at once, and 100 ticks later the second item's title is on air.
    click("PanelDropNow");
    EXPECT_TRUE(control<LedLamp>("VrLedDrop2")->isLit());
    tick(100);
    EXPECT_EQ(text("DBEditPLTitle"), "Second");
}

TEST_F(MainWindow, ClockLabelsSwitchTheClockAndExitClosesAfterConfirmation)
{
    QTest::mouseClick(control<QLabel>("LabelH12"), Qt::LeftButton);
    EXPECT_TRUE(control<LedLamp>("VrLed12")->isLit());
    EXPECT_FALSE(control<LedLamp>("VrLed24")->isLit());
    EXPECT_EQ(text("RxClock1"), "10:00:00 AM");
    QTest::mouseClick(control<QLabel>("LabelAnalog"), Qt::LeftButton);
    EXPECT_FALSE(control<QWidget>("PanelClock24")->isVisible());
    EXPECT_TRUE(control<QWidget>("PanelClockAna")->isVisible());

    // The confirmation answer is queued before the click so that exit goes through. Closing must
    // release the link exactly once.
    studio.dialogs.answerConfirm(true);
    click("VrDemoButtonExit");
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(studio.link.releases, 1);
}

} // namespace
} // namespace kelvo
