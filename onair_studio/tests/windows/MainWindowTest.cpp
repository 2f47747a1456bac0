/*
 * Drives the studio's main window against a test::Studio and checks what it shows and writes. Each
 * test opens the window over a written playlist, clicks controls by object name and advances the
 * studio clock with tick(), which also refreshes the window. It then reads labels, lamps, painted
 * controls and the settings files the studio writes. Modal dialogs are answered by callbacks armed
 * before the click that opens them, because that click returns only once the dialog is closed.
 */
#include "onair_studio/tests/support/StudioFixture.h"
#include "onair_studio/ui/TLyoMainform.h"
#include "platform/core/AtomicFile.h"
#include "platform/dbase/TableCopy.h"
#include "platform/ui/LedLamp.h"
#include "platform/ui/LedNumber.h"
#include "platform/ui/LedSlider.h"
#include "platform/ui/LinkLabel.h"
#include "studio_common/PlaylistTable.h"
#include "studio_common/PositionsFile.h"
#include "testsupport/ModalClick.h"
#include "testsupport/PaintLog.h"
#include "testsupport/XDesktop.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

namespace kelvo {

using tessaly::TLyoMainform;
namespace {

using test::item;

// The main window over a studio whose current playlist is written already.
std::unique_ptr<TLyoMainform> openWindow(test::Studio& studio)
{
    auto window =
        std::make_unique<TLyoMainform>(studio.engine(), studio.clock, PositionsFile(studio.root));
    window->show();
    // The 50 ms wait runs the event loop so the shown window can start the engine before the
    // check. The check is only an EXPECT, so a failed start is reported and the caller still gets
    // the window.
    QTest::qWait(50);
    EXPECT_TRUE(studio.engine().started());
    return window;
}

// Chooses the file in the next open dialog, once it is the active modal widget.
// Bounded by time, not by turns: with the whole suite running, the dialog can
// take seconds to appear, and one left open would hold the test until its
// time-out.
void chooseFileLater(const QString& path,
                     QDeadlineTimer deadline = QDeadlineTimer(test::kWindowManagerWaitMs))
{
    // Polls every 10 ms by re-arming itself. Path and deadline are captured by value because the
    // timer fires after this function has returned, while the click that opens the dialog is still
    // inside the dialog's modal loop.
    QTimer::singleShot(10, [=] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // When no file dialog is the active modal widget yet, the helper tries again until the
        // deadline expires, then reports the failure instead of waiting on.
        if (!dialog) {
            if (!deadline.hasExpired())
                chooseFileLater(path, deadline);
            else
                ADD_FAILURE() << "no open dialog appeared";
            return;
        }
        EXPECT_EQ(dialog->windowTitle(), "Load Kelvo Playlist");
        // Typed into the file name box, as staff would: selectFile() leaves
        // that box alone once it has the focus, and accept() then sees no file.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(path);
        // Accepting through the dialog's own slot closes it as the Open button would, so the
        // test's click returns.
        QMetaObject::invokeMethod(dialog, "accept");
    });
}

class MainWindow : public ::testing::Test
{
protected:
    MainWindow()
    {
        // Only the first item gets "00:00:10". StartPlaysTheList then reads 00:00:07 in
        // MaskEditToCuePoint after 00:00:03 of play.
        studio.writePlaylist(
            {item("Opening", 20, "00:00:10"), item("Second", 20), item("Third", 20)});
        window = openWindow(studio);
    }

    template <typename T> T* control(const char* name)
    {
        auto* found = window->findChild<T*>(QString::fromLatin1(name));
        // A missing control is reported with its name, and the null pointer is still returned to
        // the caller.
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    void click(const char* name) { QTest::mouseClick(control<QPushButton>(name), Qt::LeftButton); }
    QString text(const char* name) { return control<QLabel>(name)->text(); }
    // Ticks advance the studio's own clock. The refresh after them lets a check made right after
    // tick() see the new state.
    void tick(int count)
    {
        studio.tick(count);
        window->refresh();
    }
    // As the window manager's close button, Alt+F4 or logging out: true
    // when the window let itself be closed.
    bool closeFromTheWindowSystem()
    {
        // A fresh QCloseEvent starts out accepted, so false means the window's handler ignored it.
        // It is sent to the QWindow, not through QWidget::close(), so it takes the window system's
        // path into the widget.
        QCloseEvent close;
        QCoreApplication::sendEvent(window->windowHandle(), &close);
        return close.isAccepted();
    }
    QString dataFile(const char* name) const { return QDir(studio.dataFolder).filePath(name); }

    test::Studio studio;
    std::unique_ptr<TLyoMainform> window;
};

TEST_F(MainWindow, StartPlaysTheListAndTheWindowShowsIt)
{
    EXPECT_EQ(window->size(), QSize(800, 572));
    EXPECT_EQ(control<QTableWidget>("DBPlaylist")->item(0, 0)->text(), "Opening Artist");
    click("VrDemoButtonStart");
    // The checks expect ten ticks to a second: 31 ticks after Start show 00:00:03 played and
    // 00:00:07 left to the cue point, which is 00:00:10 minus 3 s.
    tick(31);
    EXPECT_EQ(text("DBEditArtist"), "Opening Artist");
    EXPECT_EQ(text("MaskEditTracker"), "00:00:03");
    EXPECT_EQ(text("MaskEditToCuePoint"), "00:00:07");
    EXPECT_EQ(text("PanelTime1"), "10:00:00");
    EXPECT_EQ(text("PanelTime2"), "10:00:10");
    EXPECT_FALSE(control<QPushButton>("VrDemoButtonPrior")->isEnabled());
    EXPECT_EQ(control<LedSlider>("VrScrollBarPlayer1")->value(), 1000);

    // Dropping now lights the second drop lamp. A hundred more ticks, ten seconds, bring the
    // list's second row on air.
    click("PanelDropNow");
    EXPECT_TRUE(control<LedLamp>("VrLedDrop2")->isLit());
    tick(100);
    EXPECT_EQ(text("DBEditPLTitle"), "Second");
}

// The window is shown after each of the three ticks: what did not change is
// not drawn again, and the clock moves once a second.
TEST_F(MainWindow, TicksRedrawOnlyWhatChanged)
{
    // Controls painted outside the clock (a control under a repainted one is
    // painted again where they overlap).
    const auto besideTheClock = [this](const QStringList& painted) {
        // The clock's area is given in window coordinates. A control whose rectangle meets it is
        // left out, since it may be repainted only because it lies under the clock.
        const QRect clock(8, 8, 224, 92);
        QStringList beside;
        for (const QString& name : painted) {
            auto* control = window->findChild<QWidget*>(name);
            if (control &&
                !clock.intersects(QRect(control->mapTo(window.get(), QPoint()), control->size())))
                beside << name;
        }
        return beside;
    };
    test::PaintLog paints(window.get());
    // Empties the log of the paints caused by showing the window, so only what the ticks cause is
    // counted.
    paints.takePainted();
    // Nine ticks stay within one second, so no displayed value changes. The tenth crosses the
    // second and must repaint the clock and nothing beside it.
    tick(9);
    EXPECT_EQ(paints.takePainted(), QStringList()) << "nothing changed within the second";
    tick(1);
    QStringList painted = paints.takePainted();
    EXPECT_TRUE(painted.contains("RxClock1"));
    EXPECT_EQ(besideTheClock(painted), QStringList());

    // The same check with the analog face: clicking its label switches the clock mode.
    QTest::mouseClick(control<QLabel>("LabelAnalog"), Qt::LeftButton);
    paints.takePainted();
    tick(9);
    EXPECT_EQ(paints.takePainted(), QStringList());
    tick(1);
    painted = paints.takePainted();
    EXPECT_TRUE(painted.contains("VrAnalogClock1"));
    EXPECT_EQ(besideTheClock(painted), QStringList());

    // Playing: the position moves each second; the list and the buttons stay.
    click("VrDemoButtonStart");
    // Twelve ticks after Start let the repaints caused by starting pass before the log is emptied.
    // The next ten ticks then span one second of play.
    tick(12);
    paints.takePainted();
    tick(10);
    painted = paints.takePainted();
    EXPECT_TRUE(painted.contains("MaskEditTracker"));
    for (const char* still : {"DBPlaylist", "PanelTime1", "VrDemoButtonStart", "VrDemoButtonStop",
                              "DBEditArtist", "VrScrollBarPlayer1"})
        EXPECT_FALSE(painted.contains(still)) << still;
}

TEST_F(MainWindow, ClockLabelsSwitchTheClockAndExitClosesAfterConfirmation)
{
    // In 12-hour mode the lamps swap, and the digital clock shows the studio clock's start time as
    // 10:00:00 AM.
    QTest::mouseClick(control<QLabel>("LabelH12"), Qt::LeftButton);
    EXPECT_TRUE(control<LedLamp>("VrLed12")->isLit());
    EXPECT_FALSE(control<LedLamp>("VrLed24")->isLit());
    EXPECT_EQ(text("RxClock1"), "10:00:00 AM");
    QTest::mouseClick(control<QLabel>("LabelAnalog"), Qt::LeftButton);
    EXPECT_FALSE(control<QWidget>("PanelClock24")->isVisible());
    EXPECT_TRUE(control<QWidget>("PanelClockAna")->isVisible());

    // The confirmation is answered in advance because Exit asks before it closes the window. The
    // link counts exactly one release.
    studio.dialogs.answerConfirm(true);
    click("VrDemoButtonExit");
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(studio.link.releases, 1);
}

TEST_F(MainWindow, CloseFromTheWindowSystemWhilePlayingAsksAndWritesTheSettingsAsExitDoes)
{
    QTest::mouseClick(control<QLabel>("LabelH12"), Qt::LeftButton);
    click("VrDemoButtonStart");
    tick(10);
    ASSERT_EQ(studio.playingCount(), 1);

    // A refused confirmation leaves the window open, the item playing and no settings file
    // written.
    studio.dialogs.answerConfirm(false);
    EXPECT_FALSE(closeFromTheWindowSystem());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(studio.playingCount(), 1);
    EXPECT_FALSE(QFileInfo::exists(dataFile("defaultsh.ini")));

    // Once accepted, the window closes, playout stops and the settings files are written, with the
    // recovery file saying NO.
    studio.dialogs.answerConfirm(true);
    EXPECT_TRUE(closeFromTheWindowSystem());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(studio.playingCount(), 0);
    EXPECT_EQ(readWholeFile(studio.root.file("SafeRecovery.ini")), QByteArray("NO\r\n"));
    EXPECT_EQ(readWholeFile(dataFile("defaultsh.ini")), QByteArray("3\r\n3\r\n65\r\n2\r\n"));
    EXPECT_EQ(QFileInfo(dataFile("rotation.dat")).size(), 500000);
    EXPECT_EQ(studio.link.releases, 1);
}

TEST_F(MainWindow, CloseFromTheWindowSystemWithNothingPlayingAsksNothingAndWritesTheSettings)
{
    // No confirmation answer is queued here, and the close still succeeds and writes the settings.
    EXPECT_TRUE(closeFromTheWindowSystem());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(readWholeFile(dataFile("defaultsh.ini")), QByteArray("3\r\n3\r\n65\r\n1\r\n"));
}

TEST_F(MainWindow, OnAirSetupShowsTheDropLevelTheStudioUses)
{
    // No settings file may exist yet. That way the 65 read in the dialog comes from the engine's
    // settings, not from a file an earlier test wrote.
    ASSERT_FALSE(QFileInfo::exists(dataFile("defaultsh.ini"))) << "a fresh suite";
    int shown = 0;
    // Armed before the click, since the setup dialog is modal: the callback reads its Drop display
    // and the dialog is then left through VrDemoButtonSave.
    test::clickInModalLater("VrDemoButtonSave", [&](QWidget* dialog) {
        shown = dialog->findChild<LedNumber*>("Drop")->value();
    });
    click("VrDemoButtonOnAirSetup");
    EXPECT_EQ(shown, 65);
    EXPECT_EQ(studio.engine().settings().dropPercent, 65);
}

TEST_F(MainWindow, EveryCaptionIsShownWhole)
{
    for (auto* button : window->findChildren<QPushButton*>()) {
        if (button->window() != window.get())
            continue; // the dialogs are looked at where they are shown
        // A button's preferred width includes its caption, and it must fit within the width the
        // button was given.
        EXPECT_LE(button->sizeHint().width(), button->width())
            << button->objectName().toStdString() << " " << button->text().toStdString();
    }
    // Captions and link labels; the displays of the row on air show data.
    for (auto* label : window->findChildren<QLabel*>()) {
        if (label->window() != window.get())
            continue;
        // A label counts as a caption when it has no object name, is a link, or is one of the
        // named cart and shuffle panels. Other named labels display data and may be cut.
        const bool caption = label->objectName().isEmpty() || qobject_cast<LinkLabel*>(label) ||
                             label->objectName().startsWith("PanelCart") ||
                             label->objectName() == "PanelShufflePlay";
        if (!caption || label->text().isEmpty())
            continue;
        // Polishing applies the styled font before measuring. Without it the metrics could be
        // those of another font.
        label->ensurePolished();
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()),
                  label->contentsRect().width())
            << label->objectName().toStdString() << " " << label->text().toStdString();
    }
    // The lamps of the drop panels sit beside their captions.
    for (const char* name : {"PanelDropNow", "PanelDropNext"}) {
        auto* panel = control<QPushButton>(name);
        auto* lamp = panel->findChild<LedLamp*>();
        QStyleOptionButton option;
        option.initFrom(panel);
        option.text = panel->text();
        // The style centres the caption inside this box, so the text starts at left + (width −
        // text width) / 2. For example, a 100 px box from x 10 with 60 px of text starts at 30,
        // and the lamp's right edge must lie left of that.
        const QRect box =
            panel->style()->subElementRect(QStyle::SE_PushButtonContents, &option, panel);
        const int textWidth = panel->fontMetrics().horizontalAdvance(panel->text());
        EXPECT_LT(lamp->geometry().right(), box.left() + (box.width() - textWidth) / 2) << name;
    }
}

// The whole text in the line's box, laid out as the line lays it out, at a
// size still read at a glance.
::testing::AssertionResult showsWhole(QLabel* line)
{
    const QRect box = line->contentsRect();
    const int flags = int(line->alignment()) | (line->wordWrap() ? Qt::TextWordWrap : 0);
    // Uses the same alignment and wrap flags the label lays out with. The 8 px floor matches the
    // one MessageLine::fit stops at.
    const QRect needed = QFontMetrics(line->font()).boundingRect(box, flags, line->text());
    const int pixels = QFontInfo(line->font()).pixelSize();
    if (needed.width() > box.width() || needed.height() > box.height() || pixels < 8)
        return ::testing::AssertionFailure()
               << needed.width() << "x" << needed.height() << " px at " << pixels
               << " px a line, the box " << box.width() << "x" << box.height() << ": "
               << line->text().toStdString();
    return ::testing::AssertionSuccess();
}

// A planned show is copied over the list (as Runorder saves one) while the
// studio plays in shuffle mode: the message line shows what it says whole,
// to its last sentence, at the window's size; so it does with the longest
// of its other messages, names as long as the list's fields hold them. A
// short message keeps one line at the window's own font.
TEST_F(MainWindow, TheMessageLineShowsEachMessageWhole)
{
    // Shuffle mode is switched on during play, so the message about the copied list must also tell
    // that shuffle mode goes off.
    click("VrDemoButtonStart");
    tick(12);
    click("VrDemoButtonShuffleNow");
    const QString saved = studio.writeSavedPlaylist("Morning Show", {item("M1", 10)});
    // The saved playlist is copied over the current list's file outside the engine. One tick then
    // lets the studio notice the new list.
    dbase::copyTableFile(saved, dataFile(playlist::kCurrentPlaylist));
    tick(1);
    auto* line = control<QLabel>("PanelMessage");
    EXPECT_EQ(line->text(), studio.engine().message());
    EXPECT_TRUE(
        line->text().endsWith("\"Opening Artist - Opening\" is not in the new list; it "
                              "plays to its end and the new list follows from its first "
                              "row. Shuffle mode is off: the new list plays to its own end."))
        << line->text().toStdString();
    EXPECT_TRUE(showsWhole(line));

    // These are the field-length worst cases: a 30-character artist, a title cut to 30 of the 33
    // characters of three "Wide Title ", and an 80-character file name.
    const QString artist(30, 'W');
    const QString title = QStringLiteral("Wide Title ").repeated(3).left(30);
    const QString file = QStringLiteral("W").repeated(76) + ".mp3";
    for (const QString& text :
         {QStringLiteral("Another program replaced CurrentPlaylist.dbf: \"%1 - %2\" plays on as "
                         "row 100 of the new list. Shuffle mode is off: the new list plays to its "
                         "own end.")
              .arg(artist, title),
          QStringLiteral("Another program replaced CurrentPlaylist.dbf, but the new list cannot be "
                         "read yet: The table CurrentPlaylist.dbf is locked by another program, "
                         "which may have stopped or lost the file server. The studio plays on "
                         "from the list it has and follows the new one once it can be read."),
          QStringLiteral("Skipped \"%1\" (%2 - %3): the file broke off after 12.3 s, before its "
                         "cue-out at 00:04:31.")
              .arg(file, artist, title),
          QStringLiteral("\"%1 - %2\", on air before the restart, is no longer in the playlist: "
                         "playout resumes at its first row.")
              .arg(artist, title)}) {
        // Each message goes straight to the engine, and the window is refreshed to show it, as
        // tick() would do.
        studio.engine().tellOperator(text);
        window->refresh();
        EXPECT_TRUE(showsWhole(line));
    }
    studio.engine().tellOperator("No playlist is loaded: use Load Playlist first.");
    window->refresh();
    EXPECT_TRUE(showsWhole(line));
    // A short message must stay unwrapped at the window's own pixel size, which is the first size
    // MessageLine::fit tries.
    EXPECT_FALSE(line->wordWrap());
    EXPECT_EQ(QFontInfo(line->font()).pixelSize(), QFontInfo(window->font()).pixelSize());
}

TEST(MainWindowOfANewStation, LoadPlaylistFromAnEmptyListFillsTheGridAndStartPlaysIt)
{
    test::Studio studio;
    // The station starts with an empty current list: the grid's first cell is blank, and Start
    // only tells the operator to load a list.
    studio.emptyCurrentPlaylist();
    auto window = openWindow(studio);
    auto* grid = window->findChild<QTableWidget*>("DBPlaylist");
    auto* message = window->findChild<QLabel*>("PanelMessage");
    EXPECT_EQ(grid->item(0, 0)->text(), "");
    QTest::mouseClick(window->findChild<QPushButton*>("VrDemoButtonStart"), Qt::LeftButton);
    EXPECT_TRUE(message->text().endsWith("No playlist is loaded: use Load Playlist first."));

    // Armed before the click, because the Load click runs the file dialog modally and returns only
    // after the dialog is accepted.
    chooseFileLater(QDir(studio.root.folder()).filePath("playlists/Morning Show.dbf"));
    QTest::mouseClick(window->findChild<QPushButton*>("VrDemoButtonLoad"), Qt::LeftButton);
    EXPECT_EQ(grid->item(0, 1)->text(), "Morning ID");
    EXPECT_EQ(grid->item(1, 1)->text(), "Blue Horizon");
    // Loading a list clears the earlier message.
    EXPECT_EQ(message->text(), "");

    QTest::mouseClick(window->findChild<QPushButton*>("VrDemoButtonStart"), Qt::LeftButton);
    // Start may take several ticks before an item plays, and up to ten are allowed. Ten more ticks
    // then show one second played.
    ASSERT_TRUE(studio.tickUntil([&] { return studio.playingCount() == 1; }, 10));
    studio.tick(10);
    window->refresh();
    EXPECT_EQ(window->findChild<QLabel*>("DBEditPLTitle")->text(), "Morning ID");
    EXPECT_EQ(window->findChild<QLabel*>("MaskEditTracker")->text(), "00:00:01");
    EXPECT_EQ(studio.link.songs, QStringList{"Station|Morning ID|Jingle|00:00:03"});
}

TEST(MainWindowOnAir, ASkippedFileIsToldInTheWindowWithoutABox)
{
    test::Studio studio;
    auto gone = item("Gone", 10);
    // With fileSeconds reset, the first row has no audio file, and the studio must skip it on its
    // own.
    gone.fileSeconds.reset();
    studio.writePlaylist({gone, item("Next", 10)});
    auto window = openWindow(studio);
    QTest::mouseClick(window->findChild<QPushButton*>("VrDemoButtonStart"), Qt::LeftButton);
    studio.tick(2);
    window->refresh();
    // No modal box is open: the skip is told only on the message line, prefixed with the time, and
    // the next row plays.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(window->findChild<QLabel*>("PanelMessage")->text(),
              "10:00:00 Skipped \"Gone.mp3\" (Gone Artist - Gone): no audio folder holds the "
              "file.");
    EXPECT_EQ(window->findChild<QLabel*>("DBEditPLTitle")->text(), "Next");
    EXPECT_EQ(studio.playingCount(), 1);
}

} // namespace
} // namespace kelvo
