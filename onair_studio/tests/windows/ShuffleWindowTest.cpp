/*
 * Tests the shuffle play options dialog opened from the main window, and a studio resuming in
 * shuffle mode. The fixture writes a library of six songs, three jingles and one report plus a
 * one-row playlist, removes any recovery and shuffle-type files, and opens the window. Tests
 * answer each modal dialog with a clickInModalLater callback armed before the click that opens it.
 * They then check the mode label, the engine's rotation, the ShuffleTypes.ini lines and the stored
 * list's columns.
 */
#include "onair_studio/tests/support/StudioFixture.h"
#include "onair_studio/ui/TEventForm.h"
#include "onair_studio/ui/TLyoMainform.h"
#include "platform/core/LineFile.h"
#include "studio_common/PositionsFile.h"
#include "testsupport/ModalClick.h"
#include "testsupport/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace kelvo {

using tessaly::TEventForm;
using tessaly::TLyoMainform;
namespace {

using test::Row;

// Six songs keep the type test::item gives them; three rows are typed Jingle and one Report.
std::vector<Row> library()
{
    std::vector<Row> rows;
    for (int n = 1; n <= 6; ++n) {
        Row music = test::item(QStringLiteral("Song %1").arg(n), 5);
        rows.push_back(music);
    }
    for (int n = 1; n <= 3; ++n) {
        Row jingle = test::item(QStringLiteral("Jingle %1").arg(n), 5);
        jingle.item.type = "Jingle";
        rows.push_back(jingle);
    }
    Row report = test::item("Only Report", 5);
    report.item.type = "Report";
    rows.push_back(report);
    return rows;
}

class ShuffleWindow : public ::testing::Test
{
protected:
    ShuffleWindow()
    {
        // Removed first, so no earlier recovery state resumes shuffle mode and no saved rotation
        // is on file before the test composes one.
        QFile::remove(studio.root.file("SafeRecovery.ini"));
        QFile::remove(QDir(studio.dataFolder).filePath("ShuffleTypes.ini"));
        studio.writeLibrary(library());
        studio.writePlaylist({test::item("Opening", 20)});
        window = std::make_unique<TLyoMainform>(studio.engine(), studio.clock,
                                                PositionsFile(studio.root));
        window->show();
        QTest::qWait(50);
        EXPECT_TRUE(studio.engine().started());
    }

    template <typename T> T* control(QWidget* parent, const char* name)
    {
        auto* found = parent->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Selects the type in the open dialog and presses "Move to Rotation".
    void moveToRotation(QWidget* dialog, const QString& type)
    {
        auto* types = control<QListWidget>(dialog, "ListBoxTypes");
        const auto found = types->findItems(type, Qt::MatchExactly);
        // Requires exactly one exact match; otherwise the test stops here rather than moving the
        // wrong type.
        ASSERT_EQ(found.size(), 1) << type.toStdString();
        types->setCurrentItem(found.first());
        control<QPushButton>(dialog, "VrDemoMove")->click();
    }

    test::Studio studio;
    std::unique_ptr<TLyoMainform> window;
};

TEST_F(ShuffleWindow, TheManagerComposesTheRotationAndShuffleNowBuildsTheList)
{
    EXPECT_EQ(control<QLabel>(window.get(), "PanelShufflePlay")->text(), "Playlist Mode");
    QString refusal;
    QStringList shown;
    test::clickInModalLater("", [&](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Shuffle Play Options");
        EXPECT_EQ(dialog->size(), QSize(339, 385));
        moveToRotation(dialog, "Music");
        moveToRotation(dialog, "Jingle");
        // Armed before the Report move, because the refusal box that move opens is modal. Its text
        // is kept for the check after the dialog closes.
        test::clickInModalLater(
            "", [&](QWidget* box) { refusal = qobject_cast<QMessageBox*>(box)->text(); });
        moveToRotation(dialog, "Report");
        auto* rotation = control<QListWidget>(dialog, "ListBoxShuffle");
        for (int i = 0; i < rotation->count(); ++i)
            shown << rotation->item(i)->text();
        // Saving opens a further modal box, answered with VrDemoButtonOK, before the dialog
        // closes.
        test::clickInModalLater("VrDemoButtonOK");
        control<QPushButton>(dialog, "VrDemoButtonSave")->click();
    });
    control<QPushButton>(window.get(), "VrDemoButtonShuffle")->click();
    EXPECT_EQ(refusal, "No titles of type Report available!");
    EXPECT_EQ(shown, QStringList({"Music", "Jingle"}));
    // The saved rotation file lists the types in the order the dialog showed them.
    EXPECT_EQ(linefile::read(QDir(studio.dataFolder).filePath("ShuffleTypes.ini")), shown);

    studio.tick();
    window->refresh();
    EXPECT_EQ(control<QLabel>(window.get(), "PanelShufflePlay")->text(), "Shuffle Mode");
    EXPECT_FALSE(control<QProgressBar>(window.get(), "VrProgressBar1")->isVisible());
    // The built list follows the rotation's order, so its first three rows are Music, Jingle,
    // Music.
    EXPECT_EQ(studio.storedColumn("TYPE").mid(0, 3), QStringList({"Music", "Jingle", "Music"}));
    auto* grid = window->findChild<QTableWidget*>();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->item(0, 1)->text(), studio.storedColumn("TITLE").first());

    // Pressing Shuffle Now again leaves shuffle mode.
    control<QPushButton>(window.get(), "VrDemoButtonShuffleNow")->click();
    EXPECT_EQ(control<QLabel>(window.get(), "PanelShufflePlay")->text(), "Playlist Mode");
}

TEST_F(ShuffleWindow, CancelKeepsTheEditsAndAsksForNoStart)
{
    test::clickInModalLater("VrDemoButton1", [&](QWidget* dialog) {
        moveToRotation(dialog, "Jingle");
        // With a single row in the rotation, moving the first row up leaves it where it is.
        control<QListWidget>(dialog, "ListBoxShuffle")->setCurrentRow(0);
        control<QPushButton>(dialog, "VrDemoButtonMUp")->click();
    });
    // VrDemoButton1 closes the dialog without a start request, yet the rotation edited before it
    // is kept, both in the engine and in the file.
    control<QPushButton>(window.get(), "VrDemoButtonShuffle")->click();
    EXPECT_FALSE(studio.engine().flags().ShuffleStartRequest);
    EXPECT_EQ(studio.engine().shuffleTypes(), QStringList({"Jingle"}));
    EXPECT_EQ(linefile::read(QDir(studio.dataFolder).filePath("ShuffleTypes.ini")),
              QStringList({"Jingle"}));
    studio.tick();
    // After a tick the list still starts with the fixture's Opening row, so nothing was shuffled.
    EXPECT_EQ(studio.storedColumn("TITLE").first(), "Opening");
}

TEST(ShuffleRecovery, AStudioResumedInShuffleModeSaysSo)
{
    test::Studio studio;
    studio.writePlaylist({test::item("Opening", 20)});
    // A recovery file is written before the window opens, and the window must come up in shuffle
    // mode from it.
    test::writeFile(studio.root.file("SafeRecovery.ini"), "YES\r\nTRUE\r\nTRUE\r\n");
    TLyoMainform window(studio.engine(), studio.clock, PositionsFile(studio.root));
    window.show();
    // Waits up to 5 s for the engine to start before reading the mode label.
    ASSERT_TRUE(QTest::qWaitFor([&] { return studio.engine().started(); }, 5000));
    EXPECT_EQ(window.findChild<QLabel*>("PanelShufflePlay")->text(), "Shuffle Mode");
    // Removed so later tests do not resume from it.
    QFile::remove(studio.root.file("SafeRecovery.ini"));
}

} // namespace
} // namespace kelvo
