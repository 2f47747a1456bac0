/*
 * Exercises the broadcaster's main window, its help window, the shared skinned-window helpers and
 * the level meter frame with Qt Test inside gtest. Each main-window test builds a SendrixShell on
 * a manual clock and the Qt main loop, calls StartUp, then builds TfoKelvoSendrix on that shell
 * with the fixture's GUI ini path. Message boxes are answered by a zero-delay QTimer queued before
 * the click that opens them, because that click only returns once the box's own modal loop ends.
 * Window places are checked by reading the GUI ini back with IniFile.
 */
#include "broadcaster/shell/core/SendrixShell.h"
#include "broadcaster/shell/tests/common/ModalSteps.h"
#include "broadcaster/shell/ui/common/SkinButton.h"
#include "broadcaster/shell/ui/common/TfoBaseKelvoSkinSize.h"
#include "broadcaster/shell/ui/common/TfrmVUMeterBase.h"
#include "broadcaster/shell/ui/mainwindow/TfoKelvoHelp.h"
#include "broadcaster/shell/ui/mainwindow/TfoKelvoSendrix.h"
#include "platform/core/IniFile.h"
#include "platform/ui/LevelBar.h"
#include "testsupport/TestEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

// Gives every test fresh files under the suite root, plus a manual clock and a main loop for the
// shell.
class MainWindowTest : public ::testing::Test
{
protected:
    // Deleting the config, GUI ini and log first means no earlier test's saved place or settings
    // can leak into this one.
    MainWindowTest()
    {
        for (const QString& f : {m_files.config, m_files.guiIni, m_files.log})
            QFile::remove(f);
    }

    // Records a non-fatal failure carrying the object name when no child matches, and returns the
    // lookup result either way.
    template <typename T> T* child(QWidget& window, const char* name)
    {
        T* found = window.findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    ManualClock m_clock;
    QtMainLoop m_loop{qApp};
    SendrixFiles m_files = SendrixFiles::inFolder(test::suiteRoot());
};

TEST_F(MainWindowTest, StartsShowsItsControlsAndExitsKeepingItsPlace)
{
    {
        SendrixShell shell(m_clock, m_loop, m_files, {});
        shell.StartUp();
        TfoKelvoSendrix window(shell, m_files.guiIni);
        QSignalSpy ended(&window, &TfoKelvoSendrix::shutDown);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

        // The button texts are those of an idle shell with no module connected.
        EXPECT_EQ(child<SkinButton>(window, "btStart")->text(), QStringLiteral("Start"));
        EXPECT_EQ(child<SkinButton>(window, "btRelays")->text(), QStringLiteral("Statistics"));
        EXPECT_EQ(child<SkinButton>(window, "btHideExit")->text(), QStringLiteral("Exit"));
        EXPECT_TRUE(child<SkinButton>(window, "btEncoders")->isEnabled());
        EXPECT_FALSE(child<SkinButton>(window, "btConfig")->isEnabled());
        // These are only checked to exist, through the failure that child records on a miss.
        for (const char* name : {"VrDisplay1", "C1", "C2", "C3", "lbSong", "lbEncoderStates",
                                 "lbMerrow", "imZorvelLogo", "Label3"})
            child<QWidget>(window, name);
        EXPECT_EQ(child<QAction>(window, "alRelays")->text(), QStringLiteral("Relays"));

        // A known place is set just before Exit so that it can be read back from the ini after
        // shutdown.
        window.move(123, 77);
        QTest::mouseClick(child<SkinButton>(window, "btHideExit"), Qt::LeftButton);
        // With no module connected, Exit shuts down at once: one shutDown signal and a shut-down
        // shell, unlike the Hide path in the connected-modules test.
        EXPECT_EQ(ended.count(), 1);
        EXPECT_TRUE(shell.isShutDown());
    }
    // Read only after the inner block, once the shell and window are destroyed.
    EXPECT_TRUE(QFile::exists(m_files.config));
    IniFile ini(m_files.guiIni);
    // The -1 default tells a missing key apart from any stored place.
    EXPECT_EQ(ini.readInteger(QStringLiteral("foKelvoSendrix"), QStringLiteral("Left"), -1), 123);
    EXPECT_EQ(ini.readInteger(QStringLiteral("foKelvoSendrix"), QStringLiteral("Top"), -1), 77);

    // A second shell on the same files shows that the reopened window takes its place from the GUI
    // ini.
    SendrixShell again(m_clock, m_loop, m_files, {});
    again.StartUp();
    TfoKelvoSendrix reopened(again, m_files.guiIni);
    EXPECT_EQ(reopened.pos(), QPoint(123, 77));
}

// A window moved is kept where it went at once: a kill loses no place.
TEST_F(MainWindowTest, AMovedWindowsPlaceIsKeptWithoutAClose)
{
    SendrixShell shell(m_clock, m_loop, m_files, {});
    shell.StartUp();
    TfoKelvoSendrix window(shell, m_files.guiIni);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Six moves, x = 200, 220, …, 300, so only the last place, 300 by 150, should end up stored.
    for (int x = 200; x <= 300; x += 20)
        window.move(x, 150);
    // Opens the ini afresh on each call, so each poll sees what is on disk at that moment.
    const auto kept = [&](const char* key) {
        return IniFile(m_files.guiIni)
            .readInteger(QStringLiteral("foKelvoSendrix"), QLatin1String(key), -1);
    };
    // Polls for up to 5000 ms instead of reading once, since the write need not land during move
    // itself.
    EXPECT_TRUE(QTest::qWaitFor([&] { return kept("Left") == 300; }, 5000));
    EXPECT_EQ(kept("Top"), 150);
    // Nothing was closed, so the place was stored without any shutdown.
    EXPECT_FALSE(shell.isShutDown());
}

TEST_F(MainWindowTest, ConnectedModulesTurnExitIntoHideAndRefuseTheClose)
{
    SendrixShell shell(m_clock, m_loop, m_files, {});
    shell.StartUp();
    TfoKelvoSendrix window(shell, m_files.guiIni);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // One connected client turns the Exit button into Hide and disables the Exit action.
    shell.ClientConnected();
    auto* hideExit = child<SkinButton>(window, "btHideExit");
    EXPECT_EQ(hideExit->text(), QStringLiteral("Hide"));
    EXPECT_FALSE(child<QAction>(window, "alExit")->isEnabled());

    // Hide only hides the window; the shell keeps running.
    QTest::mouseClick(hideExit, Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(child<QAction>(window, "alHideShow")->text(), QStringLiteral("Show"));
    EXPECT_FALSE(shell.isShutDown());

    // Shown again so close goes through the window's own refusal path.
    window.setBroadcasterVisible(true);
    QString warning;
    // Runs inside the modal loop the warning opens, storing its text and accepting it so close can
    // return.
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            warning = box->text();
            box->accept();
        }
    });
    // close returns false because a module is still connected.
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(warning.startsWith(QStringLiteral("There is at least one module still connected")));
    EXPECT_FALSE(shell.isShutDown());

    // Once the last client leaves, Exit and a real close come back.
    shell.ClientDisconnected();
    EXPECT_EQ(hideExit->text(), QStringLiteral("Exit"));
    EXPECT_TRUE(child<QAction>(window, "alExit")->isEnabled());
    EXPECT_TRUE(window.close());
    EXPECT_TRUE(shell.isShutDown());
}

TEST_F(MainWindowTest, StartWithoutCaptureShowsTheReasonAndStaysIdle)
{
    SendrixShell shell(m_clock, m_loop, m_files, {});
    shell.StartUp();
    TfoKelvoSendrix window(shell, m_files.guiIni);
    window.show();
    QString error;
    // Catches the box that the Start click opens and keeps its text.
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            error = box->text();
            box->accept();
        }
    });
    QTest::mouseClick(child<SkinButton>(window, "btStart"), Qt::LeftButton);
    EXPECT_TRUE(error.contains(QStringLiteral("sound capture")));
    // After the error the core is not active and the button still reads Start.
    EXPECT_FALSE(shell.core().Active());
    EXPECT_EQ(child<SkinButton>(window, "btStart")->text(), QStringLiteral("Start"));
}

TEST_F(MainWindowTest, EncodersWithoutAnEncoderSideSayWhyAndOpenNothing)
{
    SendrixShell shell(m_clock, m_loop, m_files, {});
    shell.StartUp();
    TfoKelvoSendrix window(shell, m_files.guiIni);
    window.show();
    QString error;
    // Catches the box the Encoders click opens.
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            error = box->text();
            box->accept();
        }
    });
    QTest::mouseClick(child<SkinButton>(window, "btEncoders"), Qt::LeftButton);
    EXPECT_TRUE(error.contains(QStringLiteral("not available"))) << error.toStdString();
    EXPECT_FALSE(window.encodersWindowVisible());
    EXPECT_FALSE(child<SkinButton>(window, "btEncoders")->isLit());
    // The labels keep their idle texts, since nothing was started.
    EXPECT_EQ(child<QLabel>(window, "lbEncoderStates")->text(), QStringLiteral("No encoders"));
    EXPECT_EQ(child<QLabel>(window, "lbSong")->text(), QStringLiteral("No song yet"));
}

TEST_F(MainWindowTest, AboutShowsTheVersionsModallyUntilOk)
{
    SendrixShell shell(m_clock, m_loop, m_files, {});
    shell.StartUp();
    TfoKelvoSendrix window(shell, m_files.guiIni);
    window.show();
    bool shown = false;
    // Runs when the form named foKelvoAbout goes modal; clicking its btAbout button ends the modal
    // loop.
    test::whenModal("foKelvoAbout", [&](QWidget* about) {
        shown = true;
        EXPECT_EQ(about->size(), QSize(305, 302));
        EXPECT_EQ(child<QLabel>(*about, "lbVersion")->text(), "v2.6.0");
        EXPECT_EQ(child<QLabel>(*about, "lbEncoders")->text(), "v3.9.0");
        EXPECT_EQ(child<QLabel>(*about, "lbRelays")->text(), "v2.9.0");
        child<SkinButton>(*about, "btAbout")->click();
    });
    QTest::mouseClick(child<SkinButton>(window, "btAbout"), Qt::LeftButton);
    EXPECT_TRUE(shown);
    // After OK no modal widget is left.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(child<SkinButton>(window, "btRelays")->isEnabled())
        << "a core without relays has no statistics to show";
}

TEST(HelpWindow, ShowsTheShippedHelpFile)
{
    // KELVO_HELP_FILE is a build-time path; the help window keeps its own ini apart from the main
    // window's.
    TfoKelvoHelp help(QStringLiteral(KELVO_HELP_FILE), test::suiteRoot() + "/help.gui.ini");
    help.show();
    EXPECT_TRUE(help.browser().toPlainText().contains("The statistics window"));
    EXPECT_FALSE(help.browser().openExternalLinks());
}

TEST(SkinnedWindow, ResizeZonesOfTheBorderlessWindow)
{
    // The cases show the zones: at x = 3, y = 10 is still the top-left corner but y = 15 is the
    // left side, and x = 6 is already client, so a corner reaches further along an edge than the
    // side border does inward.
    const int w = 400;
    const int h = 300;
    const std::tuple<int, int, HitZone> cases[] = {
        {3, 10, HitZone::TopLeft},        {3, 150, HitZone::Left},
        {398, 150, HitZone::Right},       {200, 2, HitZone::Top},
        {200, 298, HitZone::Bottom},      {10, 3, HitZone::TopLeft},
        {397, 10, HitZone::TopRight},     {3, 290, HitZone::BottomLeft},
        {390, 298, HitZone::BottomRight}, {200, 150, HitZone::Client},
        {3, 15, HitZone::Left},           {6, 150, HitZone::Client},
    };
    for (const auto& [x, y, zone] : cases)
        EXPECT_EQ(HitTestZone(x, y, w, h), zone) << x << "," << y;
}

TEST(SkinnedWindow, ResizableWindowKeepsItsSize)
{
    const QString ini = test::suiteRoot() + QStringLiteral("/sized.gui.ini");
    {
        // StorePosition writes under the form name foKelvoEncoders in this ini, and the inner
        // block closes the first window before the second reads.
        TfoBaseKelvoSkinSize window(QStringLiteral("foKelvoEncoders"), ini);
        window.setGeometry(40, 50, 420, 330);
        window.StorePosition();
    }
    TfoBaseKelvoSkinSize window(QStringLiteral("foKelvoEncoders"), ini);
    // RestorePosition brings back both the place and the size.
    window.RestorePosition();
    EXPECT_EQ(window.pos(), QPoint(40, 50));
    EXPECT_EQ(window.size(), QSize(420, 330));
}

TEST(LevelFrameTest, BarsFollowTheLevelAndCrowdedScaleLabelsHide)
{
    TfrmVUMeterBase frame;
    frame.resize(115, 169);
    // Magnitudes below full scale, as the meter reads them; either sign.
    const std::pair<double, int> levels[] = {{0, 100}, {-255, 0}, {255, 0}, {6, 50}, {-6, 50}};
    for (auto [level, position] : levels) {
        frame.SetLevels(level, level, 1);
        EXPECT_EQ(frame.leftPosition(), position) << level;
        EXPECT_EQ(frame.rightPosition(), position) << level;
    }
    // Shown before the resize, so the smaller height 90 lays out the scale labels and hides those
    // that cannot fit.
    frame.show();
    frame.resize(115, 90);
    auto* lb30 = frame.findChild<QLabel*>(QStringLiteral("lb30"));
    auto* lb0 = frame.findChild<QLabel*>(QStringLiteral("lb0"));
    auto* lb1 = frame.findChild<QLabel*>(QStringLiteral("lb1"));
    ASSERT_TRUE(lb30 && lb0 && lb1);
    EXPECT_EQ(lb0->text(), QStringLiteral("-0"));
    EXPECT_FALSE(lb30->isHidden());
    EXPECT_TRUE(lb0->isHidden() || lb1->isHidden()) << "-1 and -0 cannot both fit";
}

// Green up to -6 dB (50 %), yellow up to about -2 dB (79 %), red above.
TEST(LevelFrameTest, ColourZonesChangeAtMinusSixAndMinusTwoDecibels)
{
    TfrmVUMeterBase frame;
    for (const char* name : {"ePeakL", "ePeakR"}) {
        auto* bar = frame.findChild<LevelBar*>(QLatin1String(name));
        ASSERT_NE(bar, nullptr) << name;
        // Both bars turn yellow at 50 and red at 79.
        EXPECT_EQ(bar->yellowFrom(), 50) << name;
        EXPECT_EQ(bar->redFrom(), 79) << name;
        // Twenty segments of 5 %, each coloured by its middle.
        const QColor green = bar->segmentColour(0);
        const QColor yellow = bar->segmentColour(10);
        const QColor red = bar->segmentColour(19);
        EXPECT_TRUE(green != yellow && yellow != red && green != red) << name;
        EXPECT_EQ(bar->segmentColour(9), green) << name;
        EXPECT_EQ(bar->segmentColour(15), yellow) << name;
        EXPECT_EQ(bar->segmentColour(16), red) << name;
    }
}

} // namespace
} // namespace kelvo
