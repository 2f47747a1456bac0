// The real sendrix started by a private session bus on a real X server with
// a window manager, while a studio window has the keys.
#include "broadcaster/shell/settings/TConfigDoc_XML.h"
#include "platform/core/IniFile.h"
#include "testsupport/PrivateSessionBus.h"
#include "testsupport/TestEnvironment.h"
#include "testsupport/XDesktop.h"

#include <QApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>
#include <optional>

namespace kelvo {
namespace {

constexpr const char* kMainTitle = "^Kelvo Internet Broadcaster$";

TEST(SendrixFocus, ABusStartedSendrixUnderAWindowManager)
{
    if (const auto missing = test::missingDesktopTools())
        GTEST_SKIP() << missing->toStdString();
    test::runUnderXvfb(QStringLiteral("UnderXvfbFocus.*"));
}

// The first visible window with the title, as the window manager has it.
QString visibleWindow(const char* title)
{
    QString out;
    test::xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                   QStringLiteral("--name"), QLatin1String(title)},
                  &out);
    return out.trimmed().section(QLatin1Char('\n'), 0, 0);
}

QPoint windowPlace(const QString& window)
{
    QString out;
    test::xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window}, &out);
    QPoint at;
    for (const QString& line : out.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("X=")))
            at.setX(line.mid(2).toInt());
        if (line.startsWith(QLatin1String("Y=")))
            at.setY(line.mid(2).toInt());
    }
    return at;
}

class UnderXvfbFocus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!test::underXvfb())
            GTEST_SKIP() << "runs under Xvfb, started by SendrixFocus";
        windowManager.emplace();
        ASSERT_TRUE(windowManager->ready());
    }

    void TearDown() override
    {
        if (pid != 0 && ::kill(pid_t(pid), 0) == 0)
            ::kill(pid_t(pid), SIGKILL);
    }

    QDBusMessage call(const char* member)
    {
        return QDBusMessage::createMethodCall(
            QStringLiteral("org.kelvo.Sendrix"), QStringLiteral("/SendrixCom"),
            QStringLiteral("org.kelvo.Sendrix.SendrixCom"), QLatin1String(member));
    }

    const QString root = test::suiteRoot();
    std::optional<test::WindowManager> windowManager;
    uint pid = 0;
};

// The studio on air has the keys when its first call starts Sendrix: the
// broadcaster's windows come up where staff left them, the encoders window
// they had open among them, and the keys typed next still reach the studio.
TEST_F(UnderXvfbFocus, ABusStartedSendrixShowsItsWindowsWhereTheyWereAndLeavesTheKeys)
{
    {
        TConfigDoc_XML settings(root + QStringLiteral("/sendrix.xml"));
        settings.GetSection(QStringLiteral("GUI"))
            ->WriteBool(QStringLiteral("EncodersVisible"), true);
        settings.Save();
        IniFile gui(root + QStringLiteral("/sendrix.gui.ini"));
        gui.writeInteger(QStringLiteral("foKelvoSendrix"), QStringLiteral("Left"), 620);
        gui.writeInteger(QStringLiteral("foKelvoSendrix"), QStringLiteral("Top"), 600);
        gui.writeInteger(QStringLiteral("foKelvoEncoders"), QStringLiteral("Left"), 40);
        gui.writeInteger(QStringLiteral("foKelvoEncoders"), QStringLiteral("Top"), 560);
        gui.save();
    }
    QProcessEnvironment environment = test::activatedProgramEnvironment(root);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), qEnvironmentVariable("DISPLAY"));
    test::PrivateSessionBus bus(environment);
    QProcess reg;
    reg.setProcessEnvironment(bus.clientEnvironment());
    reg.start(QStringLiteral(KELVO_SENDRIX), {QStringLiteral("/REGSERVER")});
    ASSERT_TRUE(reg.waitForFinished(20000));
    ASSERT_EQ(reg.exitCode(), 0);

    QLineEdit studio;
    studio.setWindowTitle(QStringLiteral("Studio on air"));
    studio.setGeometry(100, 100, 400, 60);
    studio.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&studio, test::kWindowManagerWaitMs));
    ASSERT_TRUE(test::activateByWindowManager(&studio));
    const QString studioWindow = QString::number(studio.winId());

    QDBusConnection link = bus.connect(QStringLiteral("studio"));
    ASSERT_EQ(link.call(call("AddRef"), QDBus::Block, 25000).type(), QDBusMessage::ReplyMessage);
    pid = link.interface()->servicePid(QStringLiteral("org.kelvo.Sendrix")).value();
    ASSERT_TRUE(test::waitFor(
        [] {
            return !visibleWindow(kMainTitle).isEmpty() && !visibleWindow("^Encoders$").isEmpty();
        },
        test::kWindowManagerWaitMs))
        << "Sendrix's windows never showed";
    // The window manager has had its chance to hand them the focus.
    QTest::qWait(1500);
    EXPECT_EQ(test::activeXWindow().trimmed(), studioWindow) << "Sendrix took the focus";
    EXPECT_EQ(windowPlace(visibleWindow(kMainTitle)), QPoint(620, 600));
    EXPECT_EQ(windowPlace(visibleWindow("^Encoders$")), QPoint(40, 560));

    test::typeLater(QStringLiteral("on air"), {});
    EXPECT_TRUE(test::waitFor([&] { return studio.text() == QLatin1String("on air"); }, 10000))
        << "the studio got " << studio.text().toStdString();

    // Released by its studio, the bus-started Sendrix ends.
    link.call(call("Release"), QDBus::Block, 25000);
    EXPECT_TRUE(test::waitFor([&] { return ::kill(pid_t(pid), 0) != 0; }, 20000));
}

} // namespace
} // namespace kelvo
