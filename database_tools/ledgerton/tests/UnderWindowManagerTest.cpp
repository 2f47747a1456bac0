/*
 * Checks the main window end to end under a real window manager and X server. The first test
 * starts this same binary again inside xvfb-run, with the xcb platform and a marker variable, and
 * passes only if that run reports exactly one passed test. The second test runs only when the
 * marker is set. It waits for the window manager, then checks the frame geometry, the window icon
 * property, and the status-line hint of a menu item reached by real key presses. Last, it opens a
 * Paradox table and exports it to dBase.
 */
#include "database_tools/ledgerton/tests/LedgertonFixture.h"
#include "database_tools/ledgerton/ui/TDBExplorerMainForm.h"
#include "database_tools/ledgerton/ui/TMDIChild.h"
#include "platform/dbase/Cursor.h"
#include "platform/paradox/PxLib.h"
#include "platform/paradox/tests/PxlibTables.h"
#include "testsupport/XDesktop.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace kelvo {

using ledgerton::TDBExplorerMainForm;
using ledgerton::TMDIChild;
namespace {

// Only the parent test sets this variable; it keeps the inner test from running in an ordinary
// run.
constexpr char kUnderWindowManager[] = "KELVO_UNDER_WINDOW_MANAGER";

// Runs a tool found on the PATH and returns its standard output. The result is empty if the tool
// did not finish within ten seconds or exited non-zero, so callers that only press keys ignore it.
QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(QStandardPaths::findExecutable(program), arguments);
    if (!process.waitForFinished(10000) || process.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// Runs the test below in a process of its own under a private X server of
// 800 x 600 with openbox managing the windows, Qt on X.
TEST(LedgertonWindowManager, StaffUseOfTheWindowUnderARealWindowManager)
{
    const QString xvfbRun = QStandardPaths::findExecutable("xvfb-run");
    // A missing tool skips the test rather than failing it, because the child run needs all four.
    for (const char* tool : {"xvfb-run", "openbox", "xdotool", "xprop"})
        if (QStandardPaths::findExecutable(tool).isEmpty())
            GTEST_SKIP() << tool << " is not installed";
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert(kUnderWindowManager, "1");
    child.setProcessEnvironment(environment);
    // Merged channels put the child's error output into the failure messages too.
    child.setProcessChannelMode(QProcess::MergedChannels);
    // -a picks a free display number, -s hands the server a single 800x600 screen at depth 24, and
    // the filter runs only the UnderWindowManager suite in the child.
    child.start(xvfbRun,
                {"-a", "-s", "-screen 0 800x600x24", QCoreApplication::applicationFilePath(),
                 "--gtest_filter=UnderWindowManager.*"});
    // After two minutes the child is terminated, so no server is left behind, and its output so
    // far goes into the failure.
    if (!child.waitForFinished(120000)) {
        child.terminate();
        child.waitForFinished(5000);
        FAIL() << "the run under Xvfb did not end: " << child.readAll().toStdString();
    }
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // An exit code of 0 alone would also come from a run where everything was skipped; one passed
    // test proves the inner test ran.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

TEST(UnderWindowManager, AParadoxTableOpensExportsAndTheFrameHintsAndIconAreRight)
{
    if (qgetenv(kUnderWindowManager) != "1")
        GTEST_SKIP() << "runs under Xvfb and openbox, started by LedgertonWindowManager";
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    const test::WindowManager windowManager;
    ASSERT_TRUE(windowManager.ready()) << "no window manager came up";

    test::LedgertonFixture fixture;
    using paradox::test::PxValue;
    // A two-row table with an alpha field and a short field.
    paradox::test::makeTable(fixture.path("SONGS.DB"),
                             {{"ARTIST", pxfAlpha, 30}, {"PLAYS", pxfShort, 2}},
                             {{PxValue::text("Abba"), PxValue::number(3)},
                              {PxValue::text("Caf\xe9 Noir"), PxValue::number(7)}});
    QTemporaryDir dir;
    QSettings settings(dir.filePath("ledgerton.ini"), QSettings::IniFormat);
    TDBExplorerMainForm window(fixture.session(), fixture.registry(), settings,
                               [] { return true; });
    window.show();
    // Both the active window and the active child are waited for, because the window manager maps
    // and focuses the window asynchronously.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, test::kWindowManagerWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.activeChild() != nullptr; },
                                test::kWindowManagerWaitMs));

    // The window manager's frame included, the window lies on the 800 x 600 screen.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // The frame geometry includes the manager's decoration; the check is retried until the
        // manager has placed the window.
        return window.screen()->availableGeometry().contains(window.frameGeometry());
    })) << window.frameGeometry().width()
        << "x" << window.frameGeometry().height();
    // A frame taller than the client area shows the manager drew a decoration.
    EXPECT_GT(window.frameGeometry().height(), window.geometry().height());

    // The frame gets the suite's icon from the window, not the manager's default.
    EXPECT_TRUE(run("xprop", {"-id", QString::number(window.winId()), "_NET_WM_ICON"})
                    .contains("_NET_WM_ICON(CARDINAL) ="));

    // Keys on a real keyboard: the Tools menu, the hint of the item it
    // highlights on the status line.
    auto* statusLine = window.findChild<QLabel*>("StatusLine");
    const QString id = QString::number(window.winId());
    // With --sync, xdotool waits for focus before alt+t opens the Tools menu; Down then highlights
    // an item.
    run("xdotool", {"windowfocus", "--sync", id, "key", "alt+t"});
    run("xdotool", {"key", "Down"});
    // Reads the status tip of the highlighted item in the open popup, or an empty string when no
    // popup or item is active.
    const auto highlighted = [] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return menu && menu->activeAction() ? menu->activeAction()->statusTip() : QString();
    };
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !highlighted().isEmpty() && statusLine->text() == highlighted(); }, 10000))
        << statusLine->text().toStdString();
    // Two Escapes: one closes the popup, the next leaves the menu bar.
    run("xdotool", {"key", "Escape"});
    run("xdotool", {"key", "Escape"});

    TMDIChild* child = window.activeChild();
    // The table's position in the browser's list selects it.
    child->openTableAt(int(child->browser().tableNames().indexOf("SONGS.DB")));
    EXPECT_EQ(child->currentData().recordCount(), 2u);
    EXPECT_EQ(child->currentData().fieldText("ARTIST"), "Abba");
    child->browser().exportTo(fixture.path("songs.dbf"), ExportType::DBase, std::nullopt);
    const auto rows = fixture.rowsOf("songs.dbf");
    ASSERT_EQ(rows.size(), 2u);
    // The second row shows that the accented name and the number survive the export.
    EXPECT_EQ(rows[1], (QStringList{"Café Noir", "7"}));
}

} // namespace
} // namespace kelvo
