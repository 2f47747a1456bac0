/*
 * Checks that Enter and F1, typed through a real X server, reach the studio's main window.
 * RealXKeys runs this same test binary again under xvfb-run, with Qt on the xcb platform, filtered
 * to the UnderXvfb suite and marked by an environment variable. UnderXvfb skips unless that
 * variable is set, so in an ordinary run only the outer test starts it. Inside the child, xdotool
 * focuses the shown window and types the keys, and the outer test judges the child's merged output
 * and exit code.
 */
#include "library_search/engine/SearchEngine.h"
#include "library_search/engine/SearchSettings.h"
#include "library_search/ui/TSearchEngineForm.h"
#include "onair_studio/tests/support/StudioFixture.h"
#include "onair_studio/ui/TLyoMainform.h"
#include "studio_common/PositionsFile.h"
#include "testsupport/ModalClick.h"
#include "testsupport/XDesktop.h"

#include <QApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

namespace kelvo {

using tessaly::TLyoMainform;
namespace {

// Set to "1" only in the environment of the child run.
constexpr char kUnderXvfb[] = "KELVO_UNDER_XVFB";

// Keys typed by xdotool reach the X server as a keyboard's would.
bool typeKey(const QString& windowId, const QString& keyName)
{
    QProcess xdotool;
    xdotool.start(QStandardPaths::findExecutable("xdotool"),
                  {"windowfocus", "--sync", windowId, "key", keyName});
    // Gives false on a timeout as well as on a nonzero exit. The "--sync" option makes xdotool
    // wait for the focus before it types.
    return xdotool.waitForFinished(10000) && xdotool.exitCode() == 0;
}

// Runs the test below in a process of its own under a private X server,
// with Qt on X instead of the offscreen platform.
TEST(RealXKeys, EnterAndF1TypedOnARealKeyboardReachTheStudio)
{
    const QString xvfbRun = QStandardPaths::findExecutable("xvfb-run");
    if (xvfbRun.isEmpty() || QStandardPaths::findExecutable("xdotool").isEmpty())
        GTEST_SKIP() << "xvfb-run or xdotool is not installed";
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert(kUnderXvfb, "1");
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // "-a" lets xvfb-run choose a free display number, so several runs can share a host.
    child.start(xvfbRun,
                {"-a", QCoreApplication::applicationFilePath(), "--gtest_filter=UnderXvfb.*"});
    if (!child.waitForFinished(120000)) {
        // xvfb-run's own children end with it.
        child.terminate();
        child.waitForFinished(5000);
        FAIL() << "the run under Xvfb did not end: " << child.readAll().toStdString();
    }
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // Checking for exactly one passed test catches a child that skipped or matched no test, either
    // of which still exits with 0.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

TEST(UnderXvfb, EnterStartsAndF1OpensTheSearchFormForCartOne)
{
    if (qgetenv(kUnderXvfb) != "1")
        GTEST_SKIP() << "runs under Xvfb, started by RealXKeys";
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    test::Studio studio;
    studio.writePlaylist({test::item("Opening", 60), test::item("Second", 60)});
    TLyoMainform window(studio.engine(), studio.clock, PositionsFile(studio.root));
    SearchEngine search(
        searchSettings(StudioProgram::Tessaly), *studio.data().MPDATA(),
        [&] { return studio.engine().dataFolder(); }, &studio.engine().cartHost());
    TSearchEngineForm form(search, nullptr, studio.dialogs, &window);
    window.setSearchForm(&form);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, test::kWindowManagerWaitMs));
    // Typing waits until the engine has started, so Return reaches a running studio.
    ASSERT_TRUE(QTest::qWaitFor([&] { return studio.engine().started(); }, 10000));
    const QString windowId = QString::number(window.winId());

    ASSERT_TRUE(typeKey(windowId, "Return"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return studio.engine().player(1).playState() == PlayState::Playing; }, 10000));
    EXPECT_EQ(studio.engine().field("TITLE"), "Opening");

    // F1 on the empty cart opens the search form, answered from inside
    // its own event loop.
    QString markWhileOpen;
    int shown = 0;
    // The callback runs while the form is open, so the cart mark it records is the one shown
    // during the search.
    test::clickInModalLater("VrDemoButtonCancel", [&](QWidget* dialog) {
        EXPECT_EQ(dialog, &form);
        markWhileOpen = studio.engine().carts().cartMark();
        ++shown;
    });
    // Started without waiting, so the test's own event loop can keep running while the modal form
    // is open. The process is collected after the form has closed.
    QProcess f1;
    f1.start(QStandardPaths::findExecutable("xdotool"),
             {"windowfocus", "--sync", windowId, "key", "F1"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown == 1 && !form.isVisible(); }, 10000))
        << "the search form did not open and close";
    f1.waitForFinished(10000);
    // The short wait lets any second action from the same keystroke arrive before the counts are
    // checked.
    QTest::qWait(100);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(markWhileOpen, "CW1");
    EXPECT_EQ(studio.engine().carts().cartMark(), "x");
    EXPECT_EQ(studio.engine().carts().cart(1).caption, "Cart Slot 1 Empty");
    // One keystroke, one start: the list did not move on.
    EXPECT_EQ(studio.engine().field("TITLE"), "Opening");
}

} // namespace
} // namespace kelvo
