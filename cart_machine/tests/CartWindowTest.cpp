/*
 * Drives the cart machine's main window through a CartFixture whose clock, dialogs and players are
 * simulated, and checks what the operator sees after keys, mouse presses and button clicks. Each
 * test gets a fresh fixture and form. The constructor prepares the engine, shows the form and
 * activates it. After that, time moves only through tick(), which advances the fixture clock by
 * one engine tick and calls FadeTimer directly. Dialog answers are queued on fx.dialogs before the
 * click that needs them, and modal forms are dismissed by clickInModalLater, which is set up
 * before the key that opens them.
 */
#include "cart_machine/tests/CartFixture.h"
#include "cart_machine/ui/TCartForm.h"
#include "library_search/ui/TSearchEngineForm.h"
#include "platform/core/LineFile.h"
#include "platform/ui/LedLamp.h"
#include "platform/ui/LedNumber.h"
#include "testsupport/ModalClick.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <QWindow>
#include <gtest/gtest.h>

namespace kelvo::test {

using pomwall::TCartForm;
namespace {

// The library the fixture serves has three items 60, 205 and 3 seconds long. The captions show
// these as 00:01:00, 00:03:25 and so on, and the tests use the last one as a short sweep.
std::vector<AudioItem> carts()
{
    return {CartFixture::item("Corner Bakery", "Fresh Bread", "bread.mp3", 60),
            CartFixture::item("Station", "Top of the Hour", "top.mp3", 205),
            CartFixture::item("Station", "Short Sweep", "sweep.mp3", 3)};
}

class CartWindow : public ::testing::Test
{
protected:
    // Activation follows show(), as in the program. One tick then runs a first engine step and
    // repaint before any test acts.
    CartWindow()
    {
        fx.prepare();
        form = std::make_unique<TCartForm>(TCartForm::Parts{*fx.engine, *fx.startup, *fx.data,
                                                            *fx.session, fx.dialogs, fx.clock,
                                                            PositionsFile(fx.root)});
        form->show();
        form->FormActivate();
        tick(1);
    }

    // Looks up a child by object name anywhere under the form. A missing child is reported with
    // its name as a non-fatal failure, and null is returned.
    template <typename T = QWidget> T* child(const QString& name)
    {
        T* found = form->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    // Returns slot n's panel, PanelCart1 to PanelCart30. colour() and textColour() read its Window
    // and WindowText palette roles.
    QLabel* panel(int n) { return child<QLabel>(QStringLiteral("PanelCart%1").arg(n)); }
    QColor colour(int n) { return panel(n)->palette().color(QPalette::Window); }
    QColor textColour(int n) { return panel(n)->palette().color(QPalette::WindowText); }
    // As the keyboard does: to the control that has the focus.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Keys go to the focused widget only when it belongs to this form; otherwise, including
        // when nothing has focus, they go to the form itself.
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus && focus->window() == form.get() ? focus : form.get(), Qt::Key(key),
                        modifiers);
    }
    void click(const char* button)
    {
        QTest::mouseClick(child<QAbstractButton>(button), Qt::LeftButton);
    }
    // Replaces the form's own timer. Each step moves the simulated clock by one engine tick and
    // then runs FadeTimer, so playback and fades advance only as far as the test asks.
    void tick(int count)
    {
        for (int i = 0; i < count; ++i) {
            fx.clock.advance(CartEngine::kTickMs);
            form->FadeTimer();
        }
    }

    // form is declared after fx, so it is destroyed first and never outlives the fixture objects
    // its Parts refer to.
    CartFixture fx{carts()};
    std::unique_ptr<TCartForm> form;
};

TEST_F(CartWindow, ShowsThirtyEmptySlotsInThreeColumnsAndTheEdition)
{
    EXPECT_EQ(form->windowTitle(), "Kelvo - Pomwall Machine Version 2.2");
    EXPECT_EQ(form->size(), QSize(800, 572));
    EXPECT_EQ(child<QLabel>("LabelStdPro")->text(), "Professional");
    EXPECT_EQ(child<QLabel>("LabelBuild")->text(), "Version 2.2");
    // Slots fill columns of ten from top to bottom. Slots 1 and 10 are the top and bottom of the
    // left column, 11 starts the middle column and 30 ends the right one.
    const struct
    {
        int slot;
        QRect geometry;
    } places[] = {{1, {20, 39, 252, 45}},
                  {10, {20, 471, 252, 45}},
                  {11, {275, 39, 252, 45}},
                  {30, {530, 471, 252, 45}}};
    for (const auto& place : places) {
        EXPECT_EQ(panel(place.slot)->geometry(), place.geometry) << place.slot;
        EXPECT_EQ(panel(place.slot)->text(), emptyCartCaption(place.slot));
    }
    // 0x85987C is the colour an emptied slot returns to in MouseButtonsOnASlot.
    EXPECT_EQ(colour(17), QColor(QRgb(0x85987C)));
    EXPECT_EQ(child<QLabel>("LabelF10")->text(), "(F10)");
    // Only F1 to F10 are keyed, so slot 10 has a key label and slot 11 has none.
    EXPECT_EQ(form->findChild<QLabel*>("LabelF11"), nullptr);
    // The fade speed starts at 5.
    EXPECT_EQ(child<LedNumber>("VrNumOut")->value(), 5);
    EXPECT_TRUE(child<QRadioButton>("AutoFade")->isChecked());
}

TEST_F(CartWindow, FunctionKeysFillStartAndFadeTheFirstTenSlots)
{
    TSearchEngineForm* shown = nullptr;
    // The first F5 on an empty slot opens the window's own search form modally. Cancel leaves the
    // slot empty.
    clickInModalLater("VrDemoButtonCancel",
                      [&](QWidget* dialog) { shown = qobject_cast<TSearchEngineForm*>(dialog); });
    press(Qt::Key_F5);
    EXPECT_EQ(shown, form->searchForm());
    EXPECT_EQ(panel(5)->text(), "Cart Slot 5 Empty");
    EXPECT_EQ(fx.engine->cartMark(), "CW5");

    // The search form opens on the library's first row in ARTIST order.
    clickInModalLater("VrDemoButtonSelect");
    press(Qt::Key_F5);
    // After Select, the slot holds the first row's item with its length, in the colour a filled
    // slot shows before it starts.
    EXPECT_EQ(panel(5)->text(), "Fresh Bread 00:01:00");
    EXPECT_EQ(colour(5), QColor(QRgb(0x008080)));

    // Modifiers are ignored by the key preview, so Shift+F5 is a second press on slot 5. It starts
    // the cart.
    press(Qt::Key_F5, Qt::ShiftModifier);
    EXPECT_EQ(colour(5), QColor(QRgb(0x008000)));
    EXPECT_EQ(textColour(5), QColor(QRgb(0xFFFFFF)));
    // F11 and F12 lie past the ten keyed slots, so the preview fires no slot for them.
    press(Qt::Key_F11);
    press(Qt::Key_F12);
    EXPECT_EQ(fx.engine->cartMark(), "x");

    fx.fill(4, "Short Sweep");
    // Alt+F4 likewise starts slot 4, which gets player 2 while slot 5 is still playing.
    press(Qt::Key_F4, Qt::AltModifier);
    EXPECT_EQ(fx.engine->slot(4).player, 2);
    // Automatic fade: slot 5 fades out under slot 4, its lamp lit.
    tick(1);
    EXPECT_TRUE(child<LedLamp>("VrLed5")->isLit());
    EXPECT_FALSE(child<LedLamp>("VrLed4")->isLit());
    // A second F4 press fades slot 4. Fifty ticks later both carts have stopped and show the same
    // grey, and slot 5's text is black again.
    press(Qt::Key_F4);
    tick(50);
    EXPECT_EQ(colour(4), QColor(QRgb(0x808080)));
    EXPECT_EQ(colour(5), QColor(QRgb(0x808080)));
    EXPECT_EQ(textColour(5), QColor(QRgb(0x000000)));
}

TEST_F(CartWindow, MouseButtonsOnASlot)
{
    fx.fill(12, "Top of the Hour");
    QLabel* slot = panel(12);
    // PanelCartMouseDown passes a middle press to neither engine call and only repaints, so the
    // colour checked next is the filled slot's own.
    QTest::mouseClick(slot, Qt::MiddleButton);
    EXPECT_EQ(colour(12), QColor(QRgb(0x008080)));
    QTest::mouseClick(slot, Qt::LeftButton);
    EXPECT_EQ(colour(12), QColor(QRgb(0x008000)));
    // A right press on a playing slot leaves it playing.
    QTest::mouseClick(slot, Qt::RightButton);
    EXPECT_EQ(colour(12), QColor(QRgb(0x008000)));
    tick(10);
    // The caption reads 00:03:25 at rest. After ten ticks of play it reads one second less.
    EXPECT_EQ(slot->text(), "Top of the Hour 00:03:24");
    QTest::mouseClick(slot, Qt::LeftButton);
    // A left press on a playing slot fades it. After fifty ticks it has stopped, turned grey and
    // shows its full length again.
    tick(50);
    EXPECT_EQ(colour(12), QColor(QRgb(0x808080)));
    EXPECT_EQ(slot->text(), "Top of the Hour 00:03:25");
    // A right press on the stopped slot empties it and gives it the empty colour seen on slot 17
    // in the first test.
    QTest::mouseClick(slot, Qt::RightButton);
    EXPECT_EQ(slot->text(), "Cart Slot 12 Empty");
    EXPECT_EQ(colour(12), QColor(QRgb(0x85987C)));

    // Both presses of a double click count: the cart starts and fades at once.
    fx.fill(13, "Fresh Bread");
    QTest::mouseClick(panel(13), Qt::LeftButton);
    const QPoint centre = panel(13)->rect().center();
    // Qt delivers a double click as this extra event after the first press and release, so the
    // test sends it by hand.
    QMouseEvent second(QEvent::MouseButtonDblClick, centre, panel(13)->mapToGlobal(centre),
                       Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(panel(13), &second);
    EXPECT_EQ(fx.engine->slot(13).player, 1);
    EXPECT_TRUE(fx.engine->player(1).fading);
}

TEST_F(CartWindow, TheButtonsBelowTheSlots)
{
    fx.fill(1, "Short Sweep");
    fx.fill(2, "Fresh Bread");
    QTest::mouseClick(panel(1), Qt::LeftButton);
    tick(1);
    for (const char* name :
         {"VrDemoButtonLoad", "VrDemoButtonSave", "VrDemoButtonUnmark", "VrDemoButtonRemove"})
        EXPECT_FALSE(child<QPushButton>(name)->isEnabled()) << name;
    EXPECT_TRUE(child<QPushButton>("VrDemoButtonExit")->isEnabled());
    tick(32);
    // By now the three-second sweep has ended and shows grey. Only then is Unmark All enabled.
    ASSERT_EQ(colour(1), QColor(QRgb(0x808080)));
    EXPECT_TRUE(child<QPushButton>("VrDemoButtonUnmark")->isEnabled());
    click("VrDemoButtonUnmark");
    // Unmark All returns the played slot to the colour of a filled, unplayed slot.
    EXPECT_EQ(colour(1), QColor(QRgb(0x008080)));

    const QString path = QDir(fx.playlistFolder()).filePath("Show.dat");
    // The chooser replaces the file dialog. It checks the title and folder each button passes and
    // always returns the same path, so Save writes Show.dat and Load reads it back.
    form->setFileChooser([&](const QString& title, const QString& folder, bool saving) {
        EXPECT_EQ(title, saving ? "Save Kelvo Cart Slots" : "Load Kelvo Cart Slots");
        EXPECT_EQ(folder, fx.playlistFolder());
        return path;
    });
    click("VrDemoButtonSave");
    // A saved set has 210 lines for thirty slots.
    EXPECT_EQ(linefile::read(path).size(), 210);
    // The queued yes answers the confirmation that Remove All asks before emptying the slots.
    fx.dialogs.answerConfirm(true);
    click("VrDemoButtonRemove");
    EXPECT_EQ(panel(2)->text(), "Cart Slot 2 Empty");
    click("VrDemoButtonLoad");
    EXPECT_EQ(panel(2)->text(), "Fresh Bread 00:01:00");

    auto* spinner = child<QWidget>("VrSpinnerOut");
    // The form wires the spinner's up arrow to lower the fade speed and its down arrow to raise
    // it. The variables are named for that effect.
    auto* lower = spinner->findChild<QToolButton*>("up");
    auto* raise = spinner->findChild<QToolButton*>("down");
    for (int i = 0; i < 6; ++i)
        QTest::mouseClick(lower, Qt::LeftButton);
    // Six lowers from 5 stop at 1, and twenty-five raises then stop at 20, so the speed stays
    // between those ends.
    EXPECT_EQ(child<LedNumber>("VrNumOut")->value(), 1);
    for (int i = 0; i < 25; ++i)
        QTest::mouseClick(raise, Qt::LeftButton);
    EXPECT_EQ(fx.engine->fadeSpeed(), 20);
    // Checking Manual Fade unchecks Automatic Fade, whose toggled signal turns the engine's
    // automatic fade off.
    QTest::mouseClick(child<QRadioButton>("NoFade"), Qt::LeftButton);
    EXPECT_FALSE(fx.engine->autoFade());
}

TEST_F(CartWindow, ExitAsksThenWritesTheDefaultsFileAndCloses)
{
    fx.fill(3, "Top of the Hour");
    // Two answers are queued. The first Exit is declined, keeping the window open with no defaults
    // file written. The second is accepted.
    fx.dialogs.answerConfirm(false).answerConfirm(true);
    click("VrDemoButtonExit");
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(QFile::exists(fx.defaultsFile()));
    click("VrDemoButtonExit");
    EXPECT_FALSE(form->isVisible());
    const QStringList lines = linefile::read(fx.defaultsFile());
    // The file has the 210 lines of a cart set plus one more. Index 14 holds slot 3's caption,
    // seven lines per slot, and the last line reads 5, matching the starting fade speed.
    ASSERT_EQ(lines.size(), 211);
    EXPECT_EQ(lines[14], "Top of the Hour 00:03:25");
    EXPECT_EQ(lines[210], "5");
}

TEST_F(CartWindow, ClosedByTheWindowSystemWhilePlayingAsksFirstAndWritesTheDefaults)
{
    fx.fill(3, "Top of the Hour");
    QTest::mouseClick(panel(3), Qt::LeftButton);
    // As the window manager closes a window: Alt+F4, its close button, a logout.
    fx.dialogs.answerConfirm(false);
    // QWindow::close returns false when the close is refused. The declined confirmation also keeps
    // the cart on player 1.
    EXPECT_FALSE(form->windowHandle()->close());
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(fx.engine->slot(3).player, 1);
    fx.dialogs.answerConfirm(true);
    EXPECT_TRUE(form->windowHandle()->close());
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(linefile::read(fx.defaultsFile()).size(), 211);
    // After the accepted close, the last call made to player 1 is a Stop.
    EXPECT_EQ(fx.players.log().callsOf(1).back().kind, SimulatedMediaCall::Kind::Stop);
}

// As on a full disk: neither the defaults nor the window position can be written.
TEST_F(CartWindow, ClosingOnAFullDiskKeepsTheOldFilesAndSaysSo)
{
    const QString positions = fx.root.file("PosSettings.ini");
    for (const QString& path : {fx.defaultsFile(), positions})
        linefile::write(path, QStringList{"the old file"});
    {
        // Both write errors are expected, the defaults file first. The limit lasts only to the end
        // of this block, so reading the files back afterwards is unaffected.
        const FileSizeLimit full(8);
        fx.dialogs.expectError("Cannot write " + fx.defaultsFile() + ": File too large")
            .expectError("Cannot write " + positions + ": File too large");
        // The close still succeeds and hides the window.
        EXPECT_TRUE(form->windowHandle()->close());
    }
    EXPECT_FALSE(form->isVisible());
    for (const QString& path : {fx.defaultsFile(), positions})
        EXPECT_EQ(linefile::read(path), QStringList{"the old file"}) << path.toStdString();
}

TEST_F(CartWindow, ACartThatCannotPlayIsNamedInTheWindow)
{
    // With bread.mp3 removed, F1 cannot play it. The label shows the wall-clock time, then the
    // file and the reason, and the slot keeps its filled, unplayed colour.
    QFile::remove(fx.audioFile("bread.mp3"));
    fx.fill(1, "Fresh Bread");
    fx.clock.setWallTime(QDateTime(QDate(2026, 1, 5), QTime(21, 4, 5)));
    press(Qt::Key_F1);
    EXPECT_EQ(child<QLabel>("LabelSkipped")->text(),
              "21:04:05 Skipped \"bread.mp3\": not found in the audio folders");
    EXPECT_EQ(colour(1), QColor(QRgb(0x008080)));
}

} // namespace
} // namespace kelvo::test
