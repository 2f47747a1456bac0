/*
 * Checks that a real F4 key, typed through an X server while the manager's type combo has the
 * focus, plays the current library file. RealXKeys hands the UnderXvfb filter to runUnderXvfb, and
 * it skips when desktop tools are missing. UnderXvfb skips unless it is inside that run, so on the
 * usual platform it does nothing. Inside, it starts a window manager, builds the same parts as the
 * window tests, and drives the pointer and keyboard with xdotool.
 */
#include "audio_manager/engine/ManagerEngine.h"
#include "audio_manager/ui/TManagerForm.h"
#include "platform/core/Clock.h"
#include "platform/core/SuiteRoot.h"
#include "platform/dbase/Cursor.h"
#include "studio_common/StudioStartup.h"
#include "studio_common/TMP3Data.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TestEnvironment.h"
#include "testsupport/XDesktop.h"
#include "testsupport/media/SimulatedMediaPlayer.h"
#include "tools/demodata/DemoSuite.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace kelvo {

using shelfmark::TManagerForm;
namespace {

// Runs the tests below in a process of their own under a private X server,
// with Qt on X instead of the offscreen platform.
TEST(RealXKeys, KeysTypedUnderAWindowManagerReachTheManager)
{
    if (const auto missing = test::missingDesktopTools())
        GTEST_SKIP() << missing->toStdString();
    test::runUnderXvfb(QStringLiteral("UnderXvfb.*"));
}

TEST(UnderXvfb, F4InTheTypeComboRunsGotoPosition)
{
    if (!test::underXvfb())
        GTEST_SKIP() << "runs under Xvfb, started by RealXKeys";
    // The key path under test exists only on the xcb platform, so anything else fails here.
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    test::WindowManager windowManager;
    ASSERT_TRUE(windowManager.ready()) << "openbox did not start";

    ManualClock clock;
    demo::DemoSuite suite(test::suiteRoot(), clock);
    suite.build();
    const SuiteRoot root = SuiteRoot::fromEnvironment();
    dbase::Session session(dbase::AliasStore::inSuiteRoot(root.folder()), clock);
    TMP3Data data(StudioProgram::Shelfmark, session);
    SimulatedMediaCatalogue catalogue;
    SimulatedMediaLog log;
    SimulatedMediaPlayer player(clock, catalogue, log);
    test::ScriptedDialogs dialogs;
    StudioStartup startup(StudioProgram::Shelfmark, root, session, data, dialogs);
    ManagerEngine engine(*data.MPDATA(), player, clock, dialogs, dialogs);
    TManagerForm window({engine, startup, dialogs, dialogs, PositionsFile(root)});
    window.show();
    // Keys go to the active window, so the test waits up to 10 seconds for the window manager to
    // activate it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 10000));
    // The current file is read once the library is open, to compare with what F4 plays.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !engine.currentFile().isEmpty(); }, 10000))
        << "the first activation did not open the library";
    const QString file = engine.currentFile();

    // A click into the type combo's text, as the operator gives it the focus.
    auto* type = window.findChild<QComboBox*>(QStringLiteral("DBComboBoxType"));
    ASSERT_NE(type, nullptr);
    // Relative to the window, wherever the window manager has put it.
    const QPoint at = type->lineEdit()->mapTo(&window, type->lineEdit()->rect().center());
    ASSERT_TRUE(
        test::xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"),
                       QString::number(window.winId()), QString::number(at.x()),
                       QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")}));
    // The click is checked by its effect, the combo taking the focus.
    ASSERT_TRUE(QTest::qWaitFor([&] { return type->hasFocus(); }, 10000))
        << "the click did not reach the type combo";

    ASSERT_TRUE(test::xdotool({QStringLiteral("key"), QStringLiteral("F4")}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return player.playState() == PlayState::Playing; }, 10000))
        << "F4 did not start the player";
    // F4 must play the current record's file at full volume.
    EXPECT_EQ(player.url(), file);
    EXPECT_EQ(player.volume(), 100);
    // Leaves 200 ms for a popup to appear before checking that F4 did not open the list and the
    // focus stayed in the combo.
    QTest::qWait(200);
    EXPECT_FALSE(type->view()->isVisible()) << "F4 opened the type list";
    EXPECT_TRUE(type->hasFocus());
}

} // namespace
} // namespace kelvo
