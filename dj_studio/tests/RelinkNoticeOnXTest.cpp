#include "dj_studio/engine/LibraryFilter.h"
#include "dj_studio/tests/DjFixture.h"
#include "dj_studio/ui/TCartForm.h"
#include "studio_common/ui/TFormSure.h"
#include "studio_common/ui/WidgetDialogs.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/XDesktop.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace kelvo::test {

using quillon::TCartForm;
namespace {

TEST(QuillonOnX, SlotsFireByKeyAndClickWhileTheRelinkNoticeShows)
{
    if (const auto missing = missingDesktopTools())
        GTEST_SKIP() << missing->toStdString();
    runUnderXvfb("UnderXvfbAndOpenbox.*");
}

// The notice Quillon shows when the Sendrix it linked had ended, on a
// screen with a window manager: the operator goes on starting slots with
// the function keys and the mouse while it shows, and OK closes it.
TEST(UnderXvfbAndOpenbox, RelinkNoticeTakesNeitherTheKeysNorTheMouse)
{
    if (!underXvfb())
        GTEST_SKIP() << "runs under Xvfb, started by QuillonOnX";
    const WindowManager windowManager;
    ASSERT_TRUE(windowManager.ready());
    DjFixture fx({DjFixture::item("Ann Arbor", "Morning Light", "first.mp3", 30),
                  DjFixture::item("Bob Beat", "Blue Hour", "second.mp3", 40)});
    fx.prepare();
    ScriptedDialogs prompter;
    LibraryFilter filter(*fx.data->MPDATA(), fx.dialogs);
    TCartForm form(TCartForm::Parts{*fx.engine, *fx.startup, *fx.data, filter, prompter, fx.dialogs,
                                    fx.clock, PositionsFile(fx.root)});
    form.show();
    form.FormActivate();
    fx.loadSlot(5, "Morning Light");
    fx.loadSlot(8, "Blue Hour");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, kWindowManagerWaitMs));
    ASSERT_TRUE(activateByWindowManager(&form));
    TFormSure sure(&form);
    WidgetDialogs dialogs(&form, &sure, nullptr);

    dialogs.passingNotice("The Internet broadcaster Sendrix had ended; it was started again.");
    auto* notice = form.findChild<QMessageBox*>("PassingNotice");
    ASSERT_NE(notice, nullptr);
    expectBesideWithoutFocus(form, *notice);

    // On a loaded machine the key may reach the window after xdotool's pause.
    const auto started = [&](int slot) {
        return QTest::qWaitFor([&] { return fx.engine->slot(slot).deck != 0; }, 5000);
    };
    ASSERT_TRUE(xdotoolLive({"key", "F5"}));
    EXPECT_TRUE(started(5)) << "F5 started nothing";
    QLabel* slot = form.findChild<QLabel*>("PanelCart8");
    ASSERT_NE(slot, nullptr);
    ASSERT_TRUE(clickLive(slot));
    EXPECT_TRUE(started(8)) << "the click started nothing";

    // OK closes it, and the keys stay with the studio.
    const QPointer<QMessageBox> shown(notice);
    ASSERT_TRUE(notice->isVisible());
    ASSERT_TRUE(clickLive(notice->button(QMessageBox::Ok)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown.isNull() || !shown->isVisible(); }, 5000));
    const QString studio = QString::number(form.winId());
    EXPECT_TRUE(QTest::qWaitFor([&] { return activeXWindow() == studio; }, 5000))
        << "the keys went to window " << activeXWindow().toStdString();
}

} // namespace
} // namespace kelvo::test
