#include "onair_studio/tests/StudioFixture.h"
#include "platform/core/LineFile.h"
#include "studio_common/BroadcasterLink.h"
#include "studio_common/DBusSendrixApi.h"
#include "testsupport/PrivateSessionBus.h"
#include "testsupport/TestEnvironment.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QProcess>
#include <csignal>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

using test::item;

int songChangesLogged(const QString& log)
{
    if (!QFileInfo::exists(log))
        return 0;
    // The test counts only the song-change lines in the sendrix log; a missing log counts as 0.
    return int(linefile::read(log).filter("Song change: ").size());
}

// Tessaly's engine with the real broadcaster link, the real sendrix started
// by a private session bus, and simulated players.
TEST(SendrixLink, EveryDeckStartIsAnnouncedAndAStoppedSendrixNeverHoldsUpPlayout)
{
    const QString root = test::suiteRoot();
    test::PrivateSessionBus bus(test::activatedProgramEnvironment(root));
    QProcess reg;
    reg.setProcessEnvironment(bus.clientEnvironment());
    reg.start(KELVO_SENDRIX, {"/REGSERVER"});
    ASSERT_TRUE(reg.waitForFinished(20000));
    ASSERT_EQ(reg.exitCode(), 0);

    QDBusConnection connection = bus.connect("tessaly");
    QStringList errors;
    BroadcasterLink::Settings settings;
    settings.switchFile = root + "/Plugins.ini";
    // switchLine 19 is the file's 19th line, which is plugins[18] below, the only TRUE entry.
    settings.switchLine = 19;
    settings.sendrixProgram = KELVO_SENDRIX;
    settings.createApi = [&] { return std::make_unique<DBusSendrixApi>(connection); };
    settings.reportError = [&](const QString& text) { errors << text; };
    BroadcasterLink link(settings);

    test::Studio studio(&link);
    QStringList plugins(19, "FALSE");
    plugins[18] = "TRUE";
    linefile::write(root + "/Plugins.ini", plugins);
    studio.writePlaylist({item("One", 5), item("Two", 5), item("Three", 5)});
    const QString again = studio.writeSavedPlaylist("Again", {item("Four", 5), item("Five", 5)});
    studio.activate();
    const auto run = [&](int ticks) {
        for (int i = 0; i < ticks; ++i) {
            studio.tick();
            QCoreApplication::processEvents();
        }
    };
    // One tick lets the link read the switch before playout starts.
    run(1);
    ASSERT_TRUE(link.broadcasterOn());
    studio.engine().VrDemoButtonStartClick();
    // 160 ticks are enough for three 5-second items to play out and reach the end of the list.
    run(160);
    EXPECT_TRUE(studio.engine().flags().EndReached);
    const QString log = root + "/sendrix.log";
    // Sendrix writes its log on its own schedule, so the test polls for up to 30 s.
    ASSERT_TRUE(test::waitFor([&] { return songChangesLogged(log) == 3; }, 30000))
        << songChangesLogged(log);
    const QStringList lines = linefile::read(log).filter("Song change: ");
    EXPECT_TRUE(lines.at(0).contains("One Artist - One")) << lines.at(0).toStdString();
    EXPECT_TRUE(lines.at(2).contains("Three")) << lines.at(2).toStdString();

    // The bus daemon gives the pid of the process owning the sendrix name, so signals can reach it
    // directly.
    const QDBusReply<uint> pid =
        connection.interface()->servicePid(QStringLiteral("org.kelvo.Sendrix"));
    ASSERT_TRUE(pid.isValid());
    ::kill(pid_t(pid.value()), SIGSTOP);
    studio.engine().loadPlaylist(again);
    studio.engine().VrDemoButtonStartClick();
    run(120);
    // Ticks went on and both items played while sendrix could not answer.
    EXPECT_TRUE(studio.engine().flags().EndReached);
    EXPECT_EQ(studio.engine().field("TITLE"), "Five");
    ::kill(pid_t(pid.value()), SIGCONT);
    // Once resumed, sendrix handles the two announcements made while it was stopped, which brings
    // the total to 5.
    EXPECT_TRUE(test::waitFor([&] { return songChangesLogged(log) == 5; }, 30000));

    // Sendrix gone for good (killed, no longer startable): playout goes on silently.
    QProcess unreg;
    unreg.setProcessEnvironment(bus.clientEnvironment());
    unreg.start(KELVO_SENDRIX, {"/UNREGSERVER"});
    ASSERT_TRUE(unreg.waitForFinished(20000));
    ::kill(pid_t(pid.value()), SIGKILL);
    // The test waits until the bus drops the name, so the next start cannot reach the killed
    // process.
    ASSERT_TRUE(test::waitFor(
        [&] { return !connection.interface()->isServiceRegistered("org.kelvo.Sendrix").value(); }));
    studio.engine().loadPlaylist(again);
    studio.engine().VrDemoButtonStartClick();
    run(120);
    EXPECT_TRUE(studio.engine().flags().EndReached);
    EXPECT_EQ(studio.engine().field("TITLE"), "Five");
    // The count stays at 5: none of the third run's deck starts reached a log.
    EXPECT_EQ(songChangesLogged(log), 5);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    studio.engine().FormClose();
}

} // namespace
} // namespace kelvo
