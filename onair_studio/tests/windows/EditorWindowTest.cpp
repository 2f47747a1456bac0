/*
 * Tests the on-air editor dialog as opened from the real main window. The fixture writes a
 * three-item playlist, shows TLyoMainform, presses START and ticks, so A is on air before each
 * test. The editor opens modally, so each test queues its checks with withEditorLater before
 * clicking the editor button. The queued work runs inside the dialog's own event loop, and the
 * test continues once the dialog has closed. It then checks what the dialog left behind in the
 * stored playlist and in the engine.
 */
#include "onair_studio/tests/support/StudioFixture.h"
#include "onair_studio/ui/TLyoMainform.h"
#include "onair_studio/ui/TPlaylistForm.h"
#include "studio_common/PositionsFile.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace kelvo {

using tessaly::TLyoMainform;
using tessaly::TPlaylistForm;
namespace {

using test::item;

// Runs work on the editor once it is the active modal window.
void withEditorLater(std::function<void(TPlaylistForm*)> work, int attemptsLeft = 200)
{
    // Polls every 10 ms, up to 200 more times, until the active modal widget is a TPlaylistForm.
    // The work is moved into each new timer, so it runs at most once. Running out of attempts
    // records a non-fatal failure instead of waiting forever.
    QTimer::singleShot(10, [work = std::move(work), attemptsLeft]() mutable {
        auto* form = qobject_cast<TPlaylistForm*>(QApplication::activeModalWidget());
        if (!form) {
            if (attemptsLeft > 0)
                withEditorLater(std::move(work), attemptsLeft - 1);
            else
                ADD_FAILURE() << "the editor did not open";
            return;
        }
        work(form);
    });
}

// Precondition: every row has an item in the given column; the texts are returned top to bottom.
QStringList column(QTableWidget* grid, int column)
{
    QStringList texts;
    for (int row = 0; row < grid->rowCount(); ++row)
        texts << grid->item(row, column)->text();
    return texts;
}

class OnAirEditorWindow : public ::testing::Test
{
protected:
    OnAirEditorWindow()
    {
        // The playlist is written before the window and the START click, so the engine loads A, B
        // and C. Five ticks (500 ms) let the start take effect.
        studio.writePlaylist({item("A", 20), item("B", 20), item("C", 20)});
        window = std::make_unique<TLyoMainform>(studio.engine(), studio.clock,
                                                PositionsFile(studio.root));
        window->show();
        QTest::qWait(50);
        studio.engine().VrDemoButtonStartClick();
        studio.tick(5);
    }
    void openEditor()
    {
        auto* button = window->findChild<QPushButton*>("VrDemoButtonEditor");
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled());
        // The click does not return until the modal editor closes. Any withEditorLater work must
        // therefore be queued before openEditor is called.
        QTest::mouseClick(button, Qt::LeftButton);
    }

    test::Studio studio;
    std::unique_ptr<TLyoMainform> window;
};

TEST_F(OnAirEditorWindow, TheOperatorInsertsAndMovesAnItemAndLeavesWithF6)
{
    const test::Row added = item("N", 20);
    studio.addFile(added);
    window->setItemChooser([&] { return std::optional<AudioItem>(added.item); });
    bool checked = false;
    withEditorLater([&](TPlaylistForm* form) {
        EXPECT_EQ(form->windowTitle(), "Kelvo - Integrated On Air Editor");
        EXPECT_EQ(form->size(), QSize(800, 572));
        auto* grid = form->findChild<QTableWidget*>("DBPlaylist");
        EXPECT_EQ(column(grid, 0),
                  QStringList({"A Artist", "B Artist", "C Artist", "End of Playlist", "Created"}));
        EXPECT_EQ(grid->currentRow(), 0);
        EXPECT_EQ(form->findChild<QLineEdit*>("DBEditOTit")->text(), "A");
        QTest::mouseClick(form->findChild<QPushButton*>("VrDemoButtonInsert"), Qt::LeftButton);
        // The tracker tick places the new row after the on-air row.
        EXPECT_TRUE(QTest::qWaitFor([&] { return grid->item(1, 1)->text() == "N"; }, 10000));
        EXPECT_EQ(column(grid, 0).mid(0, 4),
                  QStringList({"A Artist", "N Artist", "B Artist", "C Artist"}));
        EXPECT_EQ(grid->currentRow(), 1);
        QTest::mouseClick(form->findChild<QPushButton*>("VrDemoMDown"), Qt::LeftButton);
        // VrDemoMDown moves the selected N one row down, past B, leaving A on air in the first
        // row.
        EXPECT_EQ(column(grid, 1).mid(0, 3), QStringList({"A", "B", "N"}));
        // A click on the created marker selects the last item.
        const QRect created = grid->visualItemRect(grid->item(grid->rowCount() - 1, 0));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, created.center());
        QTest::qWait(20);
        // The last two rows are the End of Playlist and Created markers, as column 0 shows, so
        // rowCount() - 3 is the last item, C.
        EXPECT_EQ(grid->currentRow(), grid->rowCount() - 3);
        EXPECT_EQ(form->findChild<QLineEdit*>("DBEditTime")->text(), "00:00:20");
        EXPECT_EQ(form->findChild<QLabel*>("MaskEditTracker")->text(), studio.engine().tracker());
        // F6 leaves the editor and keeps the changes; the test then expects the new order in the
        // stored file.
        QTest::keyClick(grid, Qt::Key_F6);
        checked = true;
    });
    openEditor();
    EXPECT_TRUE(checked);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // storedColumn opens the file through a separate session, so this checks what the editor wrote
    // to disk. The on-air row stays A.
    EXPECT_EQ(studio.storedColumn("TITLE").mid(0, 4), QStringList({"A", "B", "N", "C"}));
    EXPECT_EQ(studio.engine().field("TITLE"), "A");
}

// The slider moves the length in 10 s steps: 90 gives 900 s, which is 00:15:00. One GotoUp click
// takes 10 s off, giving 00:14:50, and moves the slider to 89. Back leaves the editor without F6.
TEST_F(OnAirEditorWindow, TheLiveBreakSliderShowsItsLength)
{
    withEditorLater([&](TPlaylistForm* form) {
        auto* length = form->findChild<QLineEdit*>("MaskEditDJLive");
        EXPECT_EQ(length->text(), "00:02:30");
        auto* slider = form->findChild<QSlider*>("VrScrollBarLiveBreak");
        slider->setValue(90);
        EXPECT_EQ(length->text(), "00:15:00");
        QTest::mouseClick(form->findChild<QPushButton*>("VrSpinnerGotoUp"), Qt::LeftButton);
        EXPECT_EQ(length->text(), "00:14:50");
        EXPECT_EQ(slider->value(), 89);
        QTest::mouseClick(form->findChild<QPushButton*>("VrDemoButtonBack"), Qt::LeftButton);
    });
    openEditor();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace
} // namespace kelvo
