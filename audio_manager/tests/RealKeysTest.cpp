#include "audio_manager/engine/ManagerEngine.h"
#include "audio_manager/ui/TManagerForm.h"
#include "platform/core/Clock.h"
#include "platform/core/SuiteRoot.h"
#include "platform/dbase/Cursor.h"
#include "platform/media/SimulatedMediaPlayer.h"
#include "studio_common/StudioStartup.h"
#include "studio_common/TMP3Data.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TestEnvironment.h"
#include "tools/demodata/DemoSuite.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

constexpr char kUnderXvfb[] = "KELVO_UNDER_XVFB";

bool xdotool(const QStringList& arguments)
{
    QProcess process;
    process.start(QStandardPaths::findExecutable(QStringLiteral("xdotool")), arguments);
    return process.waitForFinished(10000) && process.exitCode() == 0;
}

// Runs the tests below in a process of their own under a private X server,
// with Qt on X instead of the offscreen platform.
TEST(RealXKeys, KeysTypedUnderAWindowManagerReachTheManager)
{
    const QString xvfbRun = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    for (const char* tool : {"xdotool", "openbox"}) {
        if (xvfbRun.isEmpty() ||
            QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << "xvfb-run, openbox or xdotool is not installed";
    }
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QString::fromLatin1(kUnderXvfb), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(xvfbRun,
                {QStringLiteral("-a"), QStringLiteral("-s"),
                 QStringLiteral("-screen 0 1280x1024x24"), QCoreApplication::applicationFilePath(),
                 QStringLiteral("--gtest_filter=UnderXvfb.*")});
    if (!child.waitForFinished(120000)) {
        // xvfb-run's own children end with it.
        child.terminate();
        child.waitForFinished(5000);
        FAIL() << "the run under Xvfb did not end: " << child.readAll().toStdString();
    }
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

// openbox on the X server of this process, for as long as it lives.
class WindowManager
{
public:
    WindowManager()
    {
        m_process.start(QStandardPaths::findExecutable(QStringLiteral("openbox")), {});
        // It manages the screen once it answers for the active window.
        m_running = m_process.waitForStarted(10000) &&
                    QTest::qWaitFor(
                        [] {
                            QProcess probe;
                            probe.start(QStandardPaths::findExecutable(QStringLiteral("xdotool")),
                                        {QStringLiteral("get_desktop")});
                            return probe.waitForFinished(5000) && probe.exitCode() == 0;
                        },
                        10000);
    }
    ~WindowManager()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
    bool running() const { return m_running; }

private:
    QProcess m_process;
    bool m_running = false;
};

TEST(UnderXvfb, F4InTheTypeComboRunsGotoPosition)
{
    if (qgetenv(kUnderXvfb) != "1")
        GTEST_SKIP() << "runs under Xvfb, started by RealXKeys";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    WindowManager windowManager;
    ASSERT_TRUE(windowManager.running()) << "openbox did not start";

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
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !engine.currentFile().isEmpty(); }, 10000))
        << "the first activation did not open the library";
    const QString file = engine.currentFile();

    // A click into the type combo's text, as the operator gives it the focus.
    auto* type = window.findChild<QComboBox*>(QStringLiteral("DBComboBoxType"));
    ASSERT_NE(type, nullptr);
    // Relative to the window, wherever the window manager has put it.
    const QPoint at = type->lineEdit()->mapTo(&window, type->lineEdit()->rect().center());
    ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"),
                         QString::number(window.winId()), QString::number(at.x()),
                         QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return type->hasFocus(); }, 10000))
        << "the click did not reach the type combo";

    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("F4")}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return player.playState() == PlayState::Playing; }, 10000))
        << "F4 did not start the player";
    EXPECT_EQ(player.url(), file);
    EXPECT_EQ(player.volume(), 100);
    QTest::qWait(200);
    EXPECT_FALSE(type->view()->isVisible()) << "F4 opened the type list";
    EXPECT_TRUE(type->hasFocus());
}

} // namespace
} // namespace kelvo
