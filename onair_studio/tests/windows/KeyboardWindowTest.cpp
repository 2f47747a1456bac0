/*
 * Tests keyboard and mouse control of the main window as the program builds it. The window runs
 * over a four-item playlist and has a SearchEngine whose TSearchEngineForm is set as its search
 * form, so F1 and cart clicks can load carts. key() sends a press and a release to the window's
 * focused control, which exercises keys climbing from a focused child to the window. tick()
 * advances the studio and then refreshes the window, so lamps, panel colours and texts read after
 * it reflect the engine's new state. Modal dialogs are answered by clickInModalLater handlers
 * queued before the key or click that opens them.
 */
#include "library_search/engine/SearchEngine.h"
#include "library_search/engine/SearchSettings.h"
#include "library_search/ui/TSearchEngineForm.h"
#include "onair_studio/tests/support/StudioFixture.h"
#include "onair_studio/ui/TLyoMainform.h"
#include "platform/ui/LedLamp.h"
#include "platform/ui/LedSlider.h"
#include "studio_common/PositionsFile.h"
#include "studio_common/ui/ClickPanel.h"
#include "testsupport/ModalClick.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace kelvo {

using tessaly::TLyoMainform;
namespace {

using test::item;

// The main window as the program builds it, with the search form that
// fills the carts.
class KeyboardWindow : public ::testing::Test
{
protected:
    KeyboardWindow()
    {
        studio.writePlaylist(
            {item("Opening", 60), item("Second", 60), item("Third", 60), item("Fourth", 60)});
        window = std::make_unique<TLyoMainform>(studio.engine(), studio.clock,
                                                PositionsFile(studio.root));
        // The data folder is read through a lambda each time it is needed, not copied now. The
        // engine's cart host is passed so a selection in the form can load a cart.
        search = std::make_unique<SearchEngine>(
            searchSettings(StudioProgram::Tessaly), *studio.data().MPDATA(),
            [this] { return studio.engine().dataFolder(); }, &studio.engine().cartHost());
        form = std::make_unique<TSearchEngineForm>(*search, nullptr, studio.dialogs, window.get());
        window->setSearchForm(form.get());
        window->show();
        QTest::qWait(50);
        EXPECT_TRUE(studio.engine().started());
    }
    ~KeyboardWindow() override
    {
        // The search form and then the window are destroyed explicitly. Both go before studio,
        // whose engine they were built on.
        form.reset();
        window.reset();
    }

    // A keystroke as the window system delivers it: to the control with
    // the focus, as one key event that carries its character.
    void key(int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {})
    {
        QWidget* focus = QApplication::focusWidget();
        // A focus widget in any other window, such as a leftover dialog, is ignored, and the key
        // then goes to the main window itself.
        QWidget* target = focus && focus->window() == window.get() ? focus : window.get();
        QKeyEvent press(QEvent::KeyPress, code, modifiers, text);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, code, modifiers, text);
        QApplication::sendEvent(target, &release);
    }
    void tick(int count)
    {
        studio.tick(count);
        // The refresh makes the window show what the ticks changed before the test reads any
        // control.
        window->refresh();
    }
    template <typename T> T* control(const char* name)
    {
        auto* found = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QString title() { return studio.engine().field("TITLE"); }
    const OnAirEngine::Flags& flags() { return studio.engine().flags(); }
    const CartBank::Cart& cart(int n) { return studio.engine().carts().cart(n); }
    QColor faceColour(int n)
    {
        // The panel's face is its palette's Window colour; the tests compare it against the
        // cartcolour constants.
        return control<ClickPanel>(QStringLiteral("PanelCart%1").arg(n).toLatin1())
            ->palette()
            .color(QPalette::Window);
    }

    test::Studio studio;
    std::unique_ptr<TLyoMainform> window;
    std::unique_ptr<SearchEngine> search;
    std::unique_ptr<TSearchEngineForm> form;
};

// Plain Return starts the list. Ctrl+Return, keypad Enter and Ctrl+keypad Enter each move on
// exactly one row, Opening → Second → Third → Fourth, with 20 ticks (2 s) between keys.
TEST_F(KeyboardWindow, EnterStartsAndEachCtrlEnterSeguesExactlyOneRow)
{
    key(Qt::Key_Return, Qt::NoModifier, "\r");
    tick(20);
    EXPECT_EQ(title(), "Opening");
    EXPECT_EQ(studio.playingCount(), 1);

    key(Qt::Key_Return, Qt::ControlModifier, "\n");
    tick(20);
    EXPECT_EQ(title(), "Second");
    key(Qt::Key_Enter, Qt::KeypadModifier, "\r");
    tick(20);
    EXPECT_EQ(title(), "Third");
    key(Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier, "\r");
    tick(20);
    EXPECT_EQ(title(), "Fourth");
}

TEST_F(KeyboardWindow, EnterDoesNothingWhileAllThreeMainDecksPlay)
{
    // Three Returns, each followed by two ticks, fill decks 1 to 3. After that, Return and
    // Ctrl+Return must leave the on-air title unchanged, checked with no tick in between.
    key(Qt::Key_Return, Qt::NoModifier, "\r");
    tick(2);
    key(Qt::Key_Return, Qt::NoModifier, "\r");
    tick(2);
    key(Qt::Key_Return, Qt::NoModifier, "\r");
    tick(2);
    ASSERT_EQ(studio.playingCount(), 3);
    const QString onAir = title();
    key(Qt::Key_Return, Qt::NoModifier, "\r");
    key(Qt::Key_Return, Qt::ControlModifier, "\n");
    EXPECT_EQ(title(), onAir);
}

TEST_F(KeyboardWindow, ZeroHoldsOnlyWhilePlayingAndCtrlKeypadZeroAlsoWhenIdle)
{
    key(Qt::Key_0, Qt::NoModifier, "0");
    EXPECT_FALSE(flags().HoldOn) << "\"0\" with nothing playing does nothing";
    EXPECT_FALSE(studio.engine().stopRed());

    // While idle, only Ctrl+keypad 0 sets the hold, and it also turns STOP red. START clears both
    // again.
    key(Qt::Key_0, Qt::ControlModifier | Qt::KeypadModifier, "0");
    EXPECT_TRUE(flags().HoldOn);
    EXPECT_TRUE(studio.engine().stopRed());
    EXPECT_TRUE(control<QPushButton>("VrDemoButtonStop")->styleSheet().contains("#ff0000"));
    key(Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_FALSE(flags().HoldOn) << "START ends the hold";
    EXPECT_FALSE(studio.engine().stopRed());
    tick(20);
    ASSERT_EQ(studio.playingCount(), 1);

    // Dropped music: the second toggle ends the drop as the STOP click does.
    key(Qt::Key_F10);
    EXPECT_TRUE(control<LedLamp>("VrLedDrop2")->isLit());
    // With the drop lamp lit, keypad 0 sets the hold. The plain 0 after it clears the hold, puts
    // out the drop lamp and starts deck 1's fade-out, and 60 ticks later nothing plays.
    key(Qt::Key_0, Qt::KeypadModifier, "0");
    EXPECT_TRUE(flags().HoldOn);
    key(Qt::Key_0, Qt::NoModifier, "0");
    EXPECT_FALSE(flags().HoldOn);
    EXPECT_FALSE(control<LedLamp>("VrLedDrop2")->isLit());
    EXPECT_TRUE(studio.engine().deck(1).FadeOut);
    tick(60);
    EXPECT_EQ(studio.playingCount(), 0);

    key(Qt::Key_0, Qt::ControlModifier, "0");
    EXPECT_FALSE(flags().HoldOn) << "Ctrl+0 of the main keys is no key of the studio";
}

TEST_F(KeyboardWindow, F4AndF9MoveTheCursorOnlyWhileNoMainDeckPlays)
{
    // With no main deck playing, F9 and Shift+F9 move the cursor forward and F4 moves it back.
    // Once Second plays, F9 and F4 leave it on air.
    key(Qt::Key_F9);
    EXPECT_EQ(title(), "Second");
    key(Qt::Key_F9, Qt::ShiftModifier);
    EXPECT_EQ(title(), "Third");
    key(Qt::Key_F4);
    EXPECT_EQ(title(), "Second");
    key(Qt::Key_Return, Qt::NoModifier, "\r");
    tick(20);
    ASSERT_EQ(title(), "Second");
    key(Qt::Key_F9);
    key(Qt::Key_F4);
    EXPECT_EQ(title(), "Second");
}

TEST_F(KeyboardWindow, F5ArmsDropNextAndF10DropsTheMusicNow)
{
    // F5 toggles both the armed drop and its lamp.
    key(Qt::Key_F5);
    EXPECT_TRUE(flags().DropNextArmed);
    EXPECT_TRUE(control<LedLamp>("VrLedDrop")->isLit());
    key(Qt::Key_F5);
    EXPECT_FALSE(flags().DropNextArmed);
    EXPECT_FALSE(control<LedLamp>("VrLedDrop")->isLit());

    key(Qt::Key_Return, Qt::NoModifier, "\r");
    tick(20);
    // Deck 1 plays at slider 1000. F10 sets Drop, and 40 ticks later the slider stands at
    // dropPercent × 10, for example 300 for a dropPercent of 30. A second F10 ends the drop and
    // puts its lamp out.
    ASSERT_EQ(studio.engine().slider(1), 1000);
    key(Qt::Key_F10);
    EXPECT_TRUE(studio.engine().deck(1).Drop);
    tick(40);
    EXPECT_EQ(studio.engine().slider(1), studio.engine().settings().dropPercent * 10);
    key(Qt::Key_F10);
    EXPECT_FALSE(studio.engine().deck(1).Drop);
    EXPECT_FALSE(control<LedLamp>("VrLedDrop2")->isLit());
}

TEST_F(KeyboardWindow, F6OpensTheEditorOncePerKeystrokeAndF6InItLeavesIt)
{
    // The editor is a modal dialog that takes the focus while it is open: the
    // key that opened it must not climb on and act again, nor the F6 that
    // closes it open it anew.
    int opened = 0;
    // The handler is queued before the key is sent. It counts each opening and then leaves the
    // dialog the way the caller gives. opened is captured by reference, so the count can be read
    // after the key returns.
    const auto answerEditor = [&](std::function<void(QWidget*)> leave) {
        test::clickInModalLater({}, [&opened, leave](QWidget* dialog) {
            EXPECT_EQ(dialog->windowTitle(), "Kelvo - Integrated On Air Editor");
            ++opened;
            leave(dialog);
        });
    };
    control<QPushButton>("VrDemoButtonStart")->setFocus();
    answerEditor([](QWidget* dialog) {
        QTest::mouseClick(dialog->findChild<QPushButton*>("VrDemoButtonBack"), Qt::LeftButton);
    });
    key(Qt::Key_F6);
    EXPECT_TRUE(QTest::qWaitFor([&] { return opened == 1; }, 5000));
    // The 300 ms after the first opening give a repeated or climbing key time to open the editor
    // again, which the unchanged count would reveal.
    QTest::qWait(300);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // This time F6 inside the editor closes it, and the count must still be 2 afterwards.
    answerEditor([](QWidget* dialog) { QTest::keyClick(dialog, Qt::Key_F6); });
    key(Qt::Key_F6);
    EXPECT_TRUE(QTest::qWaitFor([&] { return opened == 2; }, 5000));
    QTest::qWait(300);
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(KeyboardWindow, F1FillsAnEmptyCartThroughTheSearchFormThenStartsAndFadesIt)
{
    // A button has the focus: the key climbs from it to the window while
    // the search form takes the focus, and still opens the form once.
    control<QPushButton>("VrDemoButtonStart")->setFocus();
    int shown = 0;
    const auto answerSearchForm = [&](const char* button, std::function<void()> inspect) {
        // Each modal showing is counted and must be the fixture's own search form. The inspect
        // check runs, and the named button answers the form.
        test::clickInModalLater(button, [&, inspect](QWidget* dialog) {
            ++shown;
            EXPECT_EQ(dialog, form.get());
            inspect();
        });
    };
    const auto waitForTheForm = [&](int times) {
        // Waits for the expected count and for the form to be hidden, then 50 ms more, so a second
        // opening would still change the count.
        EXPECT_TRUE(QTest::qWaitFor([&] { return shown == times && !form->isVisible(); }, 5000));
        QTest::qWait(50);
        EXPECT_EQ(shown, times);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    };
    answerSearchForm("VrDemoButtonCancel",
                     [&] { EXPECT_EQ(control<QLabel>("PanelCart")->text(), "CW1"); });
    // Cancel leaves cart 1 empty. The PanelCart label read CW1 while the form was up, and the cart
    // mark reads x afterwards.
    key(Qt::Key_F1);
    waitForTheForm(1);
    EXPECT_EQ(cart(1).caption, "Cart Slot 1 Empty");
    EXPECT_EQ(studio.engine().carts().cartMark(), "x");

    // Select takes the row the form opens on.
    AudioItem first;
    answerSearchForm("VrDemoButtonSelect", [&] { first = search->currentItem(); });
    // Shift+F1 on the empty cart also opens the form. Select loads the form's current row, and its
    // title, time and file name then show on the panel.
    key(Qt::Key_F1, Qt::ShiftModifier);
    waitForTheForm(2);
    EXPECT_EQ(control<ClickPanel>("PanelCart1")->text(), first.title + " " + first.time);
    EXPECT_EQ(faceColour(1), QColor(QRgb(cartcolour::kLoaded)));
    EXPECT_EQ(control<QLabel>("PanelJ1")->text(), first.mpname);

    // F1 on a loaded cart starts it. A second F1 lights the cart lamp, and after 40 more ticks the
    // face shows played and the lamp is out.
    key(Qt::Key_F1);
    tick(3);
    EXPECT_EQ(studio.engine().carts().player(1).playState(), PlayState::Playing);
    EXPECT_EQ(faceColour(1), QColor(QRgb(cartcolour::kPlaying)));
    key(Qt::Key_F1);
    tick(1);
    EXPECT_TRUE(control<LedLamp>("VrLedCart1")->isLit());
    tick(40);
    EXPECT_EQ(faceColour(1), QColor(QRgb(cartcolour::kPlayed)));
    EXPECT_FALSE(control<LedLamp>("VrLedCart1")->isLit());
}

TEST_F(KeyboardWindow, KeysReachTheWindowWhicheverControlHasTheFocus)
{
    auto* slider = control<LedSlider>("VrScrollBarCart2");
    // A slider with strong focus could take Return or F9 itself. The final value check shows it
    // kept full volume, so the keys reached the window.
    slider->setFocusPolicy(Qt::StrongFocus);
    slider->setFocus();
    QApplication::setActiveWindow(window.get());
    ASSERT_EQ(QApplication::focusWidget(), slider);
    key(Qt::Key_F9);
    EXPECT_EQ(title(), "Second");
    key(Qt::Key_Return, Qt::NoModifier, "\r");
    tick(20);
    EXPECT_EQ(studio.playingCount(), 1);
    EXPECT_EQ(slider->value(), CartBank::kFullVolume) << "the control still had the key";
}

TEST_F(KeyboardWindow, CartsAnswerTheMouseAndTheirSliders)
{
    // The left click on the empty cart 3 opens the search form, which the queued handler answers
    // with Select. The next left click starts the cart at slider 500, which gives a player volume
    // of 50. A right click while it plays changes nothing. After a left press sent straight to the
    // engine and 40 ticks, a right click empties the slot.
    test::clickInModalLater("VrDemoButtonSelect");
    QTest::mouseClick(control<ClickPanel>("PanelCart3"), Qt::LeftButton);
    ASSERT_EQ(faceColour(3), QColor(QRgb(cartcolour::kLoaded)));
    control<LedSlider>("VrScrollBarCart3")->setValue(500);
    QTest::mouseClick(control<ClickPanel>("PanelCart3"), Qt::LeftButton);
    tick(3);
    EXPECT_EQ(studio.engine().carts().player(3).volume(), 50);
    EXPECT_EQ(faceColour(3), QColor(QRgb(cartcolour::kPlaying)));
    QTest::mouseClick(control<ClickPanel>("PanelCart3"), Qt::RightButton);
    EXPECT_EQ(faceColour(3), QColor(QRgb(cartcolour::kPlaying)));
    studio.engine().PanelCartMouseDown(3, Qt::LeftButton);
    tick(40);
    QTest::mouseClick(control<ClickPanel>("PanelCart3"), Qt::RightButton);
    EXPECT_EQ(control<ClickPanel>("PanelCart3")->text(), "Cart Slot 3 Empty");
    EXPECT_EQ(faceColour(3), QColor(QRgb(cartcolour::kEmpty)));
}

} // namespace
} // namespace kelvo
