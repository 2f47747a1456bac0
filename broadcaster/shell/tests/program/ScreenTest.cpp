#include "broadcaster/plugins/IPluginConfig.h"
#include "broadcaster/shell/core/SendrixShell.h"
#include "broadcaster/shell/tests/common/ModalSteps.h"
#include "broadcaster/shell/tests/encoders/EncodersFixture.h"
#include "broadcaster/shell/ui/encoders/EncoderConfigPlugins.h"
#include "broadcaster/shell/ui/encoders/EncodersWindowHost.h"
#include "broadcaster/shell/ui/encoders/TfoKelvoEncoders.h"
#include "broadcaster/shell/ui/mainwindow/TfoKelvoSendrix.h"
#include "broadcaster/shell/ui/pluginhost/TfrmPluginConfig.h"
#include "broadcaster/shell/ui/statistics/RelayConfigPlugins.h"
#include "broadcaster/streaming/http/HttpWorker.h"
#include "broadcaster/streaming/relays/RelayInstanceIds.h"
#include "broadcaster/streaming/relays/RelayServices.h"
#include "testsupport/TestEnvironment.h"
#include "testsupport/XDesktop.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMap>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace kelvo {
namespace {

// Runs the UnderXvfb tests in a process of their own on a private X server
// with a window manager, Qt on X instead of the offscreen platform. The
// screen is small, so windows placed off it show.
TEST(RealScreen, SendrixWindowsUnderAWindowManager)
{
    if (const auto missing = test::missingDesktopTools())
        GTEST_SKIP() << missing->toStdString();
    test::runUnderXvfb(QStringLiteral("UnderXvfb.*"), QStringLiteral("1024x768x24"));
}

class UnderXvfb : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (!test::underXvfb())
            return;
        windowManager = std::make_unique<test::WindowManager>();
        if (!windowManager->ready())
            ADD_FAILURE() << "no window manager came up";
        // In full runs the first window mapped just after openbox started was
        // now and then never exposed: a plain window goes first, shown again
        // until the display shows it.
        bool exposed = false;
        for (int attempt = 0; attempt < 3 && !exposed; ++attempt) {
            QWidget first;
            first.resize(64, 64);
            first.show();
            exposed = QTest::qWaitForWindowExposed(&first, 10000);
        }
        if (!exposed)
            ADD_FAILURE() << "the display never showed a window";
    }

    static void TearDownTestSuite() { windowManager.reset(); }

    void SetUp() override
    {
        if (!test::underXvfb())
            GTEST_SKIP() << "runs under Xvfb, started by RealScreen";
        ASSERT_EQ(QGuiApplication::platformName(), "xcb");
        area = QGuiApplication::primaryScreen()->availableGeometry();
    }

    // A picture of the whole screen to look at, when asked for.
    void screenshot(const QString& name)
    {
        const QString folder = qEnvironmentVariable("KELVO_SCREENSHOTS");
        if (!folder.isEmpty())
            QGuiApplication::primaryScreen()->grabWindow(0).save(
                QDir(folder).filePath(name + QStringLiteral(".png")));
    }

    // Whether the window, frame and caption, lies on the screen once the
    // window manager has placed it.
    bool onScreen(QWidget& window)
    {
        return QTest::qWaitFor([&] { return area.contains(window.frameGeometry()); }, 5000);
    }

    static inline std::unique_ptr<test::WindowManager> windowManager;
    QRect area;
};

// The designed sizes of the relay pages.
const QMap<QString, QSize> kRelayPageSizes{
    {"Live365 statistic relay", {221, 211}},
    {"Shoutcast statistic relay", {218, 210}},
    {"OLD Shoutcast statistic relay (Obsolete)", {212, 180}},
    {"OLD Icecast v1 statistic relay  (Obsolete)", {218, 237}},
    {"Icecast2 statistic relay", {218, 320}},
    {"Ostrel Manager (Windows Media) statistic relay", {250, 343}},
    {"Steamcast statistic relay", {218, 276}},
    {"Abacast statistic relay", {306, 136}},
    {"P2P Streamer radio relay", {218, 205}},
};

// Every relay and encoder settings page in its dialog: the dialog is the
// page's designed size plus the OK/Cancel bar, and both buttons show.
TEST_F(UnderXvfb, EverySettingsPageShowsItsButtonsInsideItsDialog)
{
    QtMainLoop loop{qApp};
    HttpWorker http{loop};
    RelayInstanceIds ids;
    const RelayServices services{http, loop, ids, {}};
    std::vector<BuiltinPlugin> pages = builtinRelayConfigPlugins(services);
    for (BuiltinPlugin& page : builtinEncoderConfigPlugins(QStringLiteral(KELVO_DRIVER_FOLDER)))
        pages.push_back(std::move(page));
    ASSERT_EQ(pages.size(), 13u);
    for (const BuiltinPlugin& page : pages) {
        const QString name = QString::fromLatin1(page.info()->Name);
        SCOPED_TRACE(name.toStdString());
        const auto settings = std::dynamic_pointer_cast<IPluginConfig>(page.maker());
        ASSERT_TRUE(settings);
        bool shown = false;
        test::whenModal(QStringLiteral("foPluginConfig"), [&](QWidget* dialog) {
            shown = true;
            ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog, test::kWindowManagerWaitMs));
            auto* frame = dialog->findChild<TfrmPluginConfig*>();
            ASSERT_NE(frame, nullptr);
            if (kRelayPageSizes.contains(name)) {
                EXPECT_EQ(frame->designedSize(), kRelayPageSizes.value(name));
            }
            EXPECT_EQ(dialog->size(), frame->designedSize() + QSize(0, 39));
            EXPECT_EQ(frame->size(), frame->designedSize());
            for (const char* button : {"btOK", "btClose"}) {
                auto* widget = dialog->findChild<QAbstractButton*>(QLatin1String(button));
                ASSERT_NE(widget, nullptr) << button;
                const QRect where(widget->mapTo(dialog, QPoint(0, 0)), widget->size());
                EXPECT_TRUE(dialog->rect().contains(where)) << button;
                EXPECT_FALSE(widget->visibleRegion().isEmpty()) << button;
            }
            EXPECT_TRUE(onScreen(*dialog));
            screenshot(QStringLiteral("page-") + name.left(20).remove(' '));
            dialog->findChild<QAbstractButton*>(QStringLiteral("btClose"))->click();
        });
        TConfigDoc_XML scratch{QString()};
        EXPECT_FALSE(settings->Configure(scratch));
        EXPECT_TRUE(shown);
    }
}

// The encoders window opens beside the main window, not over it, and the
// plug-in chooser it opens keeps its caption on the screen, even with the
// window at the top of the screen.
TEST_F(UnderXvfb, WindowsOpenBesideTheirOwnerAndOnTheScreen)
{
    ManualClock clock;
    QtMainLoop loop{qApp};
    const SendrixFiles files = SendrixFiles::inFolder(test::suiteRoot());
    SendrixShell shell{clock, loop, files, {}};
    shell.StartUp();
    TfoKelvoSendrix main(shell, files.guiIni);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main, test::kWindowManagerWaitMs));
    EXPECT_TRUE(onScreen(main));
    main.move(area.topLeft());

    test::EncodersFixture encoders;
    EncodersWindowHost host({*encoders.m_settings, test::suiteRoot() + QStringLiteral("/plugins"),
                             QStringLiteral(KELVO_DRIVER_FOLDER)},
                            files.guiIni);
    host.setOwner(&main);
    host.ShowEncodersWindow(encoders.encoders());
    TfoKelvoEncoders& window = *host.window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, test::kWindowManagerWaitMs));
    EXPECT_TRUE(onScreen(window));
    EXPECT_FALSE(window.frameGeometry().intersects(main.frameGeometry()))
        << "main " << main.frameGeometry().x() << "," << main.frameGeometry().y() << " encoders "
        << window.frameGeometry().x() << "," << window.frameGeometry().y();
    screenshot(QStringLiteral("encoders-beside-main"));

    window.move(window.x(), area.top());
    bool shown = false;
    test::whenModal(QStringLiteral("foPluginList"), [&](QWidget* chooser) {
        shown = true;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(chooser, test::kWindowManagerWaitMs));
        EXPECT_EQ(chooser->windowTitle(), "Select plugin");
        EXPECT_TRUE(onScreen(*chooser)) << chooser->frameGeometry().y();
        EXPECT_GE(chooser->frameGeometry().top(), area.top()) << "the caption is on the screen";
        screenshot(QStringLiteral("select-plugin"));
        chooser->findChild<QAbstractButton*>(QStringLiteral("btClose"))->click();
    });
    window.findChild<QAction*>(QStringLiteral("alNew"))->trigger();
    EXPECT_TRUE(shown);
    host.FreeEncodersWindow();
    main.terminate();
}

} // namespace
} // namespace kelvo
