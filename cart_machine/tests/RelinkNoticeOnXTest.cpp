#include "cart_machine/tests/CartFixture.h"
#include "cart_machine/ui/TCartForm.h"
#include "studio_common/CartColours.h"
#include "studio_common/ui/TFormSure.h"
#include "studio_common/ui/WidgetDialogs.h"
#include "testsupport/XDesktop.h"

#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace kelvo::test {

using pomwall::TCartForm;
namespace {

TEST(PomwallOnX, CartsFireByKeyAndClickWhileTheRelinkNoticeShows)
{
    if (const auto missing = missingDesktopTools())
        GTEST_SKIP() << missing->toStdString();
    runUnderXvfb("UnderXvfbAndOpenbox.*");
}

// The notice Pomwall shows when the Sendrix it linked had ended, on a
// screen with a window manager: the operator goes on firing carts with
// the function keys and the mouse while it shows, and it goes by itself.
TEST(UnderXvfbAndOpenbox, RelinkNoticeTakesNeitherTheKeysNorTheMouse)
{
    if (!underXvfb())
        GTEST_SKIP() << "runs under Xvfb, started by PomwallOnX";
    const WindowManager windowManager;
    ASSERT_TRUE(windowManager.ready());
    CartFixture fx({CartFixture::item("Corner Bakery", "Fresh Bread", "bread.mp3", 60),
                    CartFixture::item("Station", "Top of the Hour", "top.mp3", 205)});
    fx.prepare();
    TCartForm form(TCartForm::Parts{*fx.engine, *fx.startup, *fx.data, *fx.session, fx.dialogs,
                                    fx.clock, PositionsFile(fx.root)});
    form.show();
    form.FormActivate();
    fx.fill(5, "Fresh Bread");
    fx.fill(12, "Top of the Hour");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, kWindowManagerWaitMs));
    ASSERT_TRUE(activateByWindowManager(&form));
    TFormSure sure(&form);
    WidgetDialogs dialogs(&form, &sure, nullptr);

    dialogs.passingNotice("The Internet broadcaster Sendrix had ended; it was started again.");
    auto* notice = form.findChild<QMessageBox*>("PassingNotice");
    ASSERT_NE(notice, nullptr);
    expectBesideWithoutFocus(form, *notice);

    // On a loaded machine the key may reach the window after xdotool's pause.
    const auto playing = [&](int slot) {
        return QTest::qWaitFor([&] { return fx.engine->slot(slot).colour == cartcolour::kPlaying; },
                               5000);
    };
    ASSERT_TRUE(xdotoolLive({"key", "F5"}));
    EXPECT_TRUE(playing(5)) << "F5 fired nothing";
    QLabel* cart = form.findChild<QLabel*>("PanelCart12");
    ASSERT_NE(cart, nullptr);
    ASSERT_TRUE(clickLive(cart));
    EXPECT_TRUE(playing(12)) << "the click fired nothing";
    EXPECT_TRUE(notice->isVisible());

    // It goes by itself.
    const QPointer<QMessageBox> shown(notice);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown.isNull() || !shown->isVisible(); },
                                WidgetDialogs::kPassingNoticeMs + kWindowManagerWaitMs));
}

} // namespace
} // namespace kelvo::test
