/*
 * Tests the shared studio dialogs and forms. The fixture builds a main window with the
 * confirmation and live-break dialogs and a WidgetDialogs over them. Because exec blocks the test,
 * each test first schedules its answer with clickInModalLater, which acts inside the next modal
 * window, and then calls the code that opens that window. Further tests cover the fade-defaults
 * form's file reading and clamping, the plug-ins dialog, window dragging, saved window positions,
 * and the start-up error path.
 */
#include "platform/core/Error.h"
#include "platform/ui/LedNumber.h"
#include "platform/ui/LedSlider.h"
#include "platform/ui/Spinner.h"
#include "studio_common/ui/DeferredDialogs.h"
#include "studio_common/ui/StudioMain.h"
#include "studio_common/ui/TDJForm.h"
#include "studio_common/ui/TDefaultsForm.h"
#include "studio_common/ui/TFormSure.h"
#include "studio_common/ui/TPluginsForm.h"
#include "studio_common/ui/TSavedForm.h"
#include "studio_common/ui/WidgetDialogs.h"
#include "testsupport/ModalClick.h"
#include "testsupport/MouseDrag.h"
#include "testsupport/TestEnvironment.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

class SharedDialogs : public ::testing::Test
{
protected:
    // Declared first: members are built in order, so the dialogs can be parented to it, and it is
    // destroyed last, deleting them as its children.
    QWidget m_main;
    TFormSure* m_sure = new TFormSure(&m_main);
    TDJForm* m_dj = new TDJForm(&m_main);
    // Braced initialisation reads the two pointers above, which are already set because they are
    // declared earlier.
    WidgetDialogs m_dialogs{&m_main, m_sure, m_dj};
};

TEST_F(SharedDialogs, ConfirmationAnswersOkAndCancel)
{
    // The checks run inside the open dialog before the OK click, while confirm is blocked in exec.
    test::clickInModalLater("VrDemoButtonOK", [](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Kelvo Message");
        EXPECT_TRUE(dialog->windowFlags() & Qt::FramelessWindowHint);
        EXPECT_EQ(dialog->size(), QSize(246, 121));
    });
    EXPECT_TRUE(m_dialogs.confirm());

    test::clickInModalLater("VrDemoButtonCancel");
    EXPECT_FALSE(m_dialogs.confirm());
}

TEST_F(SharedDialogs, LiveBreakCommentKeepsTheLastTextWithinTheRun)
{
    EXPECT_EQ(m_dj->EditDJComment()->text(), "DJ Live Break Comment");
    test::clickInModalLater("VrDemoButtonInsert", [](QWidget* dialog) {
        dialog->findChild<QLineEdit*>("EditDJComment")->setText("Back after the news");
    });
    EXPECT_EQ(m_dialogs.liveBreakComment(), QString("Back after the news"));

    // Cancel still shows the text accepted before, because the dialog is reused, yet
    // liveBreakComment returns nothing.
    test::clickInModalLater("VrDemoButtonCancel", [](QWidget* dialog) {
        EXPECT_EQ(dialog->findChild<QLineEdit*>("EditDJComment")->text(), "Back after the news");
    });
    EXPECT_EQ(m_dialogs.liveBreakComment(), std::nullopt);
}

// The comment becomes the break row's TITLE: typing stops at its width, so a
// comment taken is never refused when the row is stored.
TEST_F(SharedDialogs, LiveBreakCommentStopsAtTheTitleWidth)
{
    const QString typed = "Traffic and weather from the roof studio";
    test::clickInModalLater("VrDemoButtonInsert", [&](QWidget* dialog) {
        auto* edit = dialog->findChild<QLineEdit*>("EditDJComment");
        edit->clear();
        QTest::keyClicks(edit, typed);
    });
    // The typed string is 40 characters, and only its first 30 reach the edit.
    EXPECT_EQ(m_dialogs.liveBreakComment().value_or(QString()), typed.left(30));
}

TEST_F(SharedDialogs, ConnectionErrorNoticeIsShownUntilOk)
{
    test::clickInModalLater("VrDemoButtonOK", [](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Kelvo - Database Connection Error");
    });
    m_dialogs.connectionError();
}

// Notes the owner of the next modal window over `under` and closes it; the
// polls end with `under`.
void closeNextModalOver(QDialog* under, QWidget*& owner, int tries = 500)
{
    // Each try is a new 10 ms single shot, so 500 tries give a box about five seconds to come up.
    QTimer::singleShot(10, under, [under, &owner, tries] {
        QWidget* box = QApplication::activeModalWidget();
        // The editor itself is the active modal widget until the box opens, so it is passed over.
        if (box && box != under) {
            owner = box->parentWidget();
            box->close();
        } else if (tries > 0) {
            closeNextModalOver(under, owner, tries - 1);
        }
    });
}

// A box raised while a modal window of the program (Tessaly's editor, say)
// is open belongs to that window: one owned by the main window was stacked
// under the editor, which it blocked, and the studio seemed to hang.
TEST_F(SharedDialogs, ABoxRaisedUnderAnOpenDialogBelongsToIt)
{
    const std::vector<std::pair<const char*, std::function<void()>>> boxes = {
        {"error", [&] { m_dialogs.error(QStringLiteral("refused")); }},
        {"notice", [&] { m_dialogs.notice(QStringLiteral("refused")); }},
        {"connection error", [&] { m_dialogs.connectionError(); }},
    };
    for (const auto& [kind, raise] : boxes) {
        QDialog editor(&m_main);
        QWidget* owner = nullptr;
        // Runs once the editor's exec loop is going, so the editor is the active modal widget when
        // the box is raised.
        QTimer::singleShot(0, &editor, [&] {
            // Scheduled before raise because error and connection error block in their own exec;
            // the poll closes them from inside that loop.
            closeNextModalOver(&editor, owner);
            raise();
            // A notice waits for nobody: it is there as soon as it is raised.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("NoticeBox") && w->isVisible()) {
                    // A notice is non-modal, so the poll never finds it; its owner is read here
                    // instead.
                    owner = w->parentWidget();
                    w->close();
                }
            // Accepting ends editor.exec, so the next kind starts with a fresh editor.
            editor.accept();
        });
        editor.exec();
        // owner stays null if no box came up, and the failure names the kind.
        EXPECT_EQ(owner, &editor) << kind;
    }
}

TEST_F(SharedDialogs, DeferredDialogsStandInUntilTheWindowsDialogsAreThere)
{
    DeferredDialogs deferred;
    // Before attach there is no window, so confirm answers false and no comment is given, while
    // error still shows a box.
    EXPECT_FALSE(deferred.confirm()) << "no window yet: no question is answered yes";
    EXPECT_EQ(deferred.liveBreakComment(), std::nullopt);
    QString shown;
    test::clickInModalLater({},
                            [&](QWidget* box) { shown = static_cast<QMessageBox*>(box)->text(); });
    deferred.error("The suite root cannot be read.");
    EXPECT_EQ(shown, "The suite root cannot be read.");

    // After attach the prompts go to the widget dialogs, so the confirmation takes the OK click.
    deferred.attach(&m_dialogs);
    test::clickInModalLater("VrDemoButtonOK");
    EXPECT_TRUE(deferred.confirm());
    deferred.notice("The table LyoDat.dbf is damaged.");
    // With no modal window open, owner gives the main window, so the notice is m_main's child and
    // findChild reaches it.
    auto* notice = m_main.findChild<QMessageBox*>("NoticeBox");
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_FALSE(notice->isModal()) << "a notice never waits";
    EXPECT_EQ(notice->text(), "The table LyoDat.dbf is damaged.");
    notice->close();
}

TEST(StudioMain, AnErrorWhilePuttingTheProgramTogetherIsShownAndEndsItWithOne)
{
    QString shown;
    test::clickInModalLater({},
                            [&](QWidget* box) { shown = static_cast<QMessageBox*>(box)->text(); });
    // A thrown Error is shown in a box and makes the exit code 1; a normal return passes its code
    // through.
    EXPECT_EQ(runStudio([]() -> int { throw Error("KELVO_ROOT is not a folder."); }), 1);
    EXPECT_EQ(shown, "KELVO_ROOT is not a folder.");
    EXPECT_EQ(runStudio([] { return 0; }), 0);
}

struct ShownValues
{
    // The values read off the open form: the numbers, the drop slider, and each LED's integer
    // display.
    int manFade = 0, dropFade = 0, drop = 0, slider = 0;
    int lcdManFade = 0, lcdDropFade = 0, lcdDrop = 0;
};

ShownValues showAndSave(TDefaultsForm& form, const QString& saveButton)
{
    ShownValues shown;
    // Reads the widgets inside the open dialog before the save button is clicked; exec must then
    // end accepted.
    test::clickInModalLater(saveButton, [&shown](QWidget* dialog) {
        auto* manFade = dialog->findChild<LedNumber*>("ManFade");
        auto* dropFade = dialog->findChild<LedNumber*>("DropFade");
        auto* drop = dialog->findChild<LedNumber*>("Drop");
        shown = {manFade->value(),    dropFade->value(),
                 drop->value(),       dialog->findChild<LedSlider*>("VrScrollBarDrop")->value(),
                 manFade->intValue(), dropFade->intValue(),
                 drop->intValue()};
    });
    EXPECT_EQ(form.exec(), QDialog::Accepted);
    return shown;
}

TEST_F(SharedDialogs, FadeDefaultsShowTheFileClampedAndNonNumbersAsDefaults)
{
    QTemporaryDir data;
    TDefaultsForm form(kOnAirDefaultsFileName, "VrDemoButtonSave", &m_main);
    form.setDataFolder(data.path());

    ShownValues shown = showAndSave(form, "VrDemoButtonSave");
    EXPECT_EQ(shown.manFade, 3) << "no file: the design values";
    EXPECT_EQ(shown.drop, 70);

    // 0 is raised to 1 and 99 lowered to 10, the limits the spinner test shows, and the x line
    // falls back to the design drop of 70.
    test::writeFile(data.filePath("defaultsh.ini"), "0\r\n99\r\nx\r\n");
    shown = showAndSave(form, "VrDemoButtonSave");
    EXPECT_EQ(shown.manFade, 1);
    EXPECT_EQ(shown.dropFade, 10);
    EXPECT_EQ(shown.drop, 70);
    EXPECT_EQ(shown.slider, 70);
    EXPECT_EQ(shown.lcdManFade, 1) << "the LED shows what the value holds";
    EXPECT_EQ(shown.lcdDropFade, 10);
    EXPECT_EQ(shown.lcdDrop, 70);
    // values gives what was saved, the same clamped numbers.
    EXPECT_EQ(form.values(), (FadeDefaults{1, 10, 70}));
}

TEST_F(SharedDialogs, FadeDefaultsShowTheHostsValuesWhereTheFileSaysNothing)
{
    QTemporaryDir data;
    TDefaultsForm form(kOnAirDefaultsFileName, "VrDemoButtonSave", &m_main);
    form.setDataFolder(data.path());
    // With no file, the values passed here are what the form shows.
    form.showValues({3, 3, 65});
    EXPECT_EQ(showAndSave(form, "VrDemoButtonSave").drop, 65) << "no file: what the host holds";

    // 5 and 40 come from the file; the x line gives way to the host's 4.
    test::writeFile(data.filePath("defaultsh.ini"), "5\r\nx\r\n40\r\n");
    form.showValues({2, 4, 65});
    const ShownValues shown = showAndSave(form, "VrDemoButtonSave");
    EXPECT_EQ(shown.manFade, 5);
    EXPECT_EQ(shown.dropFade, 4) << "a line that is no number: the host's value";
    EXPECT_EQ(shown.drop, 40);
    EXPECT_EQ(shown.slider, 40);
}

TEST_F(SharedDialogs, QuillonsFadeDefaultsReadItsOwnFileAndButton)
{
    QTemporaryDir data;
    // This form reads djdefaults.ini rather than defaultsh.ini and saves with the Exit button.
    test::writeFile(data.filePath("djdefaults.ini"), "4\r\n5\r\n55\r\n");
    TDefaultsForm form(kDJDefaultsFileName, "VrDemoButtonExit", &m_main);
    form.setDataFolder(data.path());
    const ShownValues shown = showAndSave(form, "VrDemoButtonExit");
    EXPECT_EQ(shown.manFade, 4);
    EXPECT_EQ(shown.dropFade, 5);
    EXPECT_EQ(shown.drop, 55);
}

TEST_F(SharedDialogs, SpinnersStayInRangeAndTheSliderFollowsTheDrop)
{
    TDefaultsForm form(kOnAirDefaultsFileName, "VrDemoButtonSave", &m_main);
    auto click = [&form](const char* spinner, const char* button) {
        form.findChild<Spinner*>(spinner)->findChild<QToolButton*>(button)->click();
    };
    // Ten clicks from the design value 3 would reach 13, so the last three are held at 10.
    for (int i = 0; i < 10; ++i)
        click("VrSpinner1", "down");
    EXPECT_EQ(form.ManFade()->value(), 10) << "down raises, and stops at the top";
    // Three ups from 3 would reach 0; the drop fade stops at 1.
    click("VrSpinner2", "up");
    click("VrSpinner2", "up");
    click("VrSpinner2", "up");
    EXPECT_EQ(form.DropFade()->value(), 1);

    // The drop and the slider are linked both ways: the spinner moves the slider, and the slider
    // sets the drop.
    click("VrSpinner3", "down");
    EXPECT_EQ(form.Drop()->value(), 71);
    EXPECT_EQ(form.VrScrollBarDrop()->value(), 71);
    form.VrScrollBarDrop()->setValue(25);
    EXPECT_EQ(form.Drop()->value(), 25);
}

TEST_F(SharedDialogs, PluginsDialogOffersTheBroadcasterOnlyWithALink)
{
    TPluginsForm form(&m_main);
    QSignalSpy requested(&form, &TPluginsForm::broadcasterWindowRequested);
    form.show();
    EXPECT_EQ(form.windowTitle(), "Kelvo - Plugins Setup") << "a caption, not the class's name";
    auto* playerPlugins = form.findChild<QAbstractButton*>("VrDemoButtonBP");
    auto* broadcaster = form.findChild<QAbstractButton*>("VrDemoButtonEP");
    EXPECT_FALSE(playerPlugins->isEnabled()) << "no player effects menu here";
    EXPECT_FALSE(broadcaster->isEnabled());

    form.setBroadcasterAvailable(true);
    // The button is enabled first, since a click on a disabled button emits nothing.
    QTest::mouseClick(broadcaster, Qt::LeftButton);
    EXPECT_EQ(requested.count(), 1);
    EXPECT_FALSE(form.isVisible()) << "the dialog closes first";
}

// An empty point of a dialog: the bottom-left corner, inside the margins.
QPoint emptyPoint(const QWidget& window)
{
    // 3 pixels in from the left and bottom edges, inside the confirmation's 8 pixel side and
    // bottom margins, where no child widget sits.
    return QPoint(3, window.height() - 3);
}

TEST_F(SharedDialogs, ConfirmationDragsFromAnyPointButFadeDefaultsStayPut)
{
    m_sure->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_sure));
    // dragWindowFrom returns how far the window moved; the confirmation follows a 40, 25 drag
    // exactly.
    EXPECT_EQ(test::dragWindowFrom(m_sure, emptyPoint(*m_sure), QPoint(40, 25)), QPoint(40, 25));
    m_sure->hide();

    TDefaultsForm form(kOnAirDefaultsFileName, "VrDemoButtonSave", &m_main);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The defaults form does not move at all under the same drag.
    EXPECT_EQ(test::dragWindowFrom(&form, emptyPoint(form), QPoint(40, 25)), QPoint(0, 0));
}

TEST(SavedForm, FirstStartCentresThenTheSavedPlaceComesBack)
{
    QTemporaryDir dir;
    const PositionsFile file(dir.filePath("PosSettings.ini"));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    {
        QWidget window(nullptr, Qt::FramelessWindowHint);
        window.resize(300, 200);
        TSavedForm saved(&window, "Pomwall211", file);
        // On a first start there is no saved place, so the window is centred: a 1920 by 1080
        // screen at the origin puts it at 810, 440.
        EXPECT_EQ(window.pos(), QPoint(screen.x() + (screen.width() - 300) / 2,
                                       screen.y() + (screen.height() - 200) / 2));
        window.move(17, 23);
        // Saved inside the scope, while the window still exists, as a host does on close.
        saved.Save();
    }
    QWidget window(nullptr, Qt::FramelessWindowHint);
    window.resize(300, 200);
    TSavedForm saved(&window, "Pomwall211", file);
    EXPECT_EQ(window.pos(), QPoint(17, 23));
}

TEST(SavedForm, APlaceSavedOffTheScreenOpensOnIt)
{
    QTemporaryDir dir;
    const PositionsFile file(dir.filePath("PosSettings.ini"));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Each pair is a saved place and where the window opens. Above the top is pulled down to the
    // top edge, far left is pulled to the left edge, and past the bottom right puts the window's
    // far corner on the screen's last pixel.
    const std::pair<QPoint, QPoint> cases[] = {
        {QPoint(40, -150), QPoint(40, screen.top())},
        {QPoint(-5000, 30), QPoint(screen.left(), 30)},
        {QPoint(screen.right() + 400, screen.bottom() + 90),
         QPoint(screen.right() + 1 - 300, screen.bottom() + 1 - 200)},
    };
    for (const auto& [saved, opened] : cases) {
        // Saved under the current screen size, so the load finds this entry.
        file.save("OnAirS211", QGuiApplication::primaryScreen()->geometry().size(), saved);
        QWidget window(nullptr, Qt::FramelessWindowHint);
        window.resize(300, 200);
        TSavedForm keeper(&window, "OnAirS211", file);
        EXPECT_EQ(window.pos(), opened) << saved.x() << "," << saved.y();
    }
}

TEST(SavedForm, MaximizedWindowSavesThePlaceItReturnsTo)
{
    QTemporaryDir dir;
    const PositionsFile file(dir.filePath("PosSettings.ini"));
    QWidget window(nullptr, Qt::FramelessWindowHint);
    window.resize(300, 200);
    TSavedForm saved(&window, "OnAirS211", file);
    // Moved before it is shown, so the normal geometry holds 41, 52.
    window.move(41, 52);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.showMaximized();
    // The short wait lets the window system apply the maximized state.
    QTest::qWait(50);
    ASSERT_TRUE(window.windowState() & Qt::WindowMaximized);
    saved.Save();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Save stored the normal geometry's corner, not the maximized window's.
    EXPECT_EQ(file.load("OnAirS211", screen, window.size()), (SavedPosition{41, 52}));
}

} // namespace
} // namespace kelvo
