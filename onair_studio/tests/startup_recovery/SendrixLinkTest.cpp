#include "onair_studio/tests/startup_recovery/SendrixOnBus.h"
#include "onair_studio/tests/support/StudioFixture.h"
#include "platform/core/LineFile.h"
#include "studio_common/BroadcasterLink.h"
#include "studio_common/DBusSendrixApi.h"
#include "testsupport/PrivateSessionBus.h"
#include "testsupport/TestEnvironment.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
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
    return int(linefile::read(log).filter("Song change: ").size());
}

void registerSendrix(const test::PrivateSessionBus& bus)
{
    QProcess reg;
    reg.setProcessEnvironment(bus.clientEnvironment());
    reg.start(KELVO_SENDRIX, {"/REGSERVER"});
    ASSERT_TRUE(reg.waitForFinished(20000));
    ASSERT_EQ(reg.exitCode(), 0);
}

// The link as Tessaly builds it; its error reports go to errors.
BroadcasterLink::Settings linkSettings(const QString& root, QDBusConnection& connection,
                                       QStringList& errors)
{
    BroadcasterLink::Settings settings;
    settings.switchFile = root + "/Plugins.ini";
    settings.switchLine = 19;
    settings.sendrixProgram = KELVO_SENDRIX;
    settings.createApi = [&connection] { return std::make_unique<DBusSendrixApi>(connection); };
    settings.reportError = [&errors](const QString& text) { errors << text; };
    return settings;
}

// Ticks of the studio, the bus's answers reaching it between them.
void play(test::Studio& studio, int ticks)
{
    for (int i = 0; i < ticks; ++i) {
        studio.tick();
        QCoreApplication::processEvents();
    }
}

// Plugins.ini with Tessaly's switch (line 19) on.
void switchSendrixOn(const QString& root)
{
    QStringList plugins(19, "FALSE");
    plugins[18] = "TRUE";
    linefile::write(root + "/Plugins.ini", plugins);
}

// The process owning Sendrix's bus name; 0 for none.
uint sendrixPid(QDBusConnection& connection)
{
    const QDBusReply<uint> pid = connection.interface()->servicePid("org.kelvo.Sendrix");
    return pid.isValid() ? pid.value() : 0;
}

// The Sendrix that took the place of the one given; 0 when none came.
uint successor(QDBusConnection& connection, uint gone)
{
    uint pid = 0;
    test::waitFor(
        [&] {
            pid = sendrixPid(connection);
            return pid != 0 && pid != gone;
        },
        30000);
    return pid != gone ? pid : 0;
}

int loggedCount(const QString& log, const QString& text, int fromLine)
{
    return QFileInfo::exists(log) ? int(linefile::read(log).mid(fromLine).filter(text).size()) : 0;
}

// Tessaly's engine with the real broadcaster link, the real sendrix started
// by a private session bus, and simulated players.
TEST(SendrixLink, EveryDeckStartIsAnnouncedAndAStoppedSendrixNeverHoldsUpPlayout)
{
    const QString root = test::suiteRoot();
    // The simulated songs follow each other far faster than real ones: Sendrix
    // passes every change on instead of folding them into the latest.
    linefile::write(root + "/sendrix.xml",
                    {"<CONFIG><Qor><SongChangeInterval>0</SongChangeInterval></Qor></CONFIG>"});
    test::PrivateSessionBus bus(test::activatedProgramEnvironment(root));
    ASSERT_NO_FATAL_FAILURE(registerSendrix(bus));

    QDBusConnection connection = bus.connect("tessaly");
    test::SendrixOnBus sendrix(connection);
    QStringList errors;
    BroadcasterLink link(linkSettings(root, connection, errors));

    test::Studio studio(&link);
    switchSendrixOn(root);
    studio.writePlaylist({item("One", 5), item("Two", 5), item("Three", 5)});
    const QString again = studio.writeSavedPlaylist("Again", {item("Four", 5), item("Five", 5)});
    studio.activate();
    const auto run = [&](int ticks) { play(studio, ticks); };
    run(1);
    ASSERT_TRUE(link.broadcasterOn());
    studio.engine().VrDemoButtonStartClick();
    run(160);
    EXPECT_TRUE(studio.engine().flags().EndReached);
    const QString log = root + "/sendrix.log";
    ASSERT_TRUE(test::waitFor([&] { return songChangesLogged(log) == 3; }, 30000))
        << songChangesLogged(log);
    const QStringList lines = linefile::read(log).filter("Song change: ");
    EXPECT_TRUE(lines.at(0).contains("One Artist - One")) << lines.at(0).toStdString();
    EXPECT_TRUE(lines.at(2).contains("Three")) << lines.at(2).toStdString();

    const uint pid = sendrixPid(connection);
    ASSERT_NE(pid, 0u);
    ::kill(pid_t(pid), SIGSTOP);
    studio.engine().loadPlaylist(again);
    studio.engine().VrDemoButtonStartClick();
    run(120);
    // Ticks went on and both items played while sendrix could not answer.
    EXPECT_TRUE(studio.engine().flags().EndReached);
    EXPECT_EQ(studio.engine().field("TITLE"), "Five");
    ::kill(pid_t(pid), SIGCONT);
    EXPECT_TRUE(test::waitFor([&] { return songChangesLogged(log) == 5; }, 30000));

    // Sendrix gone for good (killed, no longer startable): playout goes on,
    // and the operator learns once why titles no longer reach it.
    QProcess unreg;
    unreg.setProcessEnvironment(bus.clientEnvironment());
    unreg.start(KELVO_SENDRIX, {"/UNREGSERVER"});
    ASSERT_TRUE(unreg.waitForFinished(20000));
    ::kill(pid_t(pid), SIGKILL);
    ASSERT_TRUE(test::waitFor(
        [&] { return !connection.interface()->isServiceRegistered("org.kelvo.Sendrix").value(); }));
    studio.engine().loadPlaylist(again);
    studio.engine().VrDemoButtonStartClick();
    run(120);
    EXPECT_TRUE(studio.engine().flags().EndReached);
    EXPECT_EQ(studio.engine().field("TITLE"), "Five");
    EXPECT_EQ(songChangesLogged(log), 5);
    // The bus answers between the ticks as it gets round to it: on a busy
    // machine, after the last one.
    test::waitFor([&] { return !errors.isEmpty(); }, 10000);
    play(studio, 10);
    ASSERT_EQ(errors.size(), 1) << errors.join('\n').toStdString();
    EXPECT_TRUE(errors[0].startsWith("The Internet broadcaster Sendrix is not registered"))
        << errors[0].toStdString();
    studio.engine().FormClose();
}

// Sendrix killed while the studio plays, first one started by hand, then
// the one the bus started in its place: the studio links again at once,
// reference first, so the new Sendrix stays; the message line says so once.
TEST(SendrixLink, AKilledSendrixIsStartedAgainAtOnceAndStaysAndTheStudioSaysSoOnce)
{
    const QString root = test::suiteRoot();
    const QString log = root + "/sendrix.log";
    QFile::remove(log);
    // Simulated songs start seconds apart: the broadcaster must take each.
    linefile::write(root + "/sendrix.xml",
                    {"<CONFIG><Qor><SongChangeInterval>0</SongChangeInterval></Qor></CONFIG>"});
    test::PrivateSessionBus bus(test::activatedProgramEnvironment(root));
    ASSERT_NO_FATAL_FAILURE(registerSendrix(bus));
    QDBusConnection connection = bus.connect("tessaly");
    test::SendrixOnBus sendrix(connection);
    const auto owner = [&] { return sendrixPid(connection); };
    QProcess byHand;
    byHand.setProcessEnvironment(bus.clientEnvironment());
    byHand.start(KELVO_SENDRIX, {});
    ASSERT_TRUE(test::waitFor([&] { return owner() == uint(byHand.processId()); }, 30000));

    QStringList errors;
    test::Studio* studioRef = nullptr;
    BroadcasterLink::Settings settings = linkSettings(root, connection, errors);
    settings.reportRestart = [&](const QString& text) { studioRef->engine().tellOperator(text); };
    BroadcasterLink link(std::move(settings));
    test::Studio studio(&link);
    studioRef = &studio;
    switchSendrixOn(root);
    std::vector<test::Row> items;
    for (int i = 1; i <= 12; ++i)
        items.push_back(item("Song" + QString::number(i), 5));
    studio.writePlaylist(items);
    studio.activate();
    const auto run = [&](int ticks) { play(studio, ticks); };
    run(1);
    studio.engine().VrDemoButtonStartClick();
    run(2);
    ASSERT_TRUE(test::waitFor([&] { return songChangesLogged(log) == 1; }, 30000));

    for (const int round : {1, 2}) {
        SCOPED_TRACE(round == 1 ? "started by hand" : "started by the bus");
        const uint killed = owner();
        ASSERT_NE(killed, 0u);
        const int linesBefore = int(linefile::read(log).size());
        ::kill(pid_t(killed), SIGKILL);
        // No song starts meanwhile: the link is made again at once.
        const uint back = successor(connection, killed);
        ASSERT_NE(back, 0u) << "no Sendrix came back";
        ASSERT_TRUE(test::waitFor(
            [&] { return loggedCount(log, "Song change: ", linesBefore) == 1; }, 30000))
            << "the song on air reaches the new Sendrix";
        run(110); // two songs start
        ASSERT_TRUE(test::waitFor(
            [&] { return loggedCount(log, "Song change: ", linesBefore) >= 3; }, 30000))
            << loggedCount(log, "Song change: ", linesBefore);
        EXPECT_EQ(owner(), back) << "the new Sendrix stays";
        EXPECT_EQ(loggedCount(log, "Sendrix initialized", linesBefore), 1);
        EXPECT_EQ(loggedCount(log, "Shutting down", linesBefore), 0);
        EXPECT_EQ(studio.engine().messages().filter("Sendrix had ended").size(), round)
            << studio.engine().messages().join('\n').toStdString();
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    byHand.waitForFinished(10000);
    studio.engine().FormClose();
}

// The bus starts Sendrix where it has no screen, as a session started
// without one does: it says so and ends. The operator is told once, in words of the
// suite, and the studio links as a later song starts once Sendrix can run.
TEST(SendrixLink, ASendrixThatCannotStartIsToldOnceAndLinkedAtALaterSongStart)
{
    const QString root = test::suiteRoot();
    const QString log = root + "/sendrix.log";
    QFile::remove(log);
    QProcessEnvironment busEnvironment = test::activatedProgramEnvironment(root);
    busEnvironment.insert("QT_QPA_PLATFORM", "xcb");
    busEnvironment.remove("DISPLAY");
    busEnvironment.remove("WAYLAND_DISPLAY");
    test::PrivateSessionBus bus(busEnvironment);
    ASSERT_NO_FATAL_FAILURE(registerSendrix(bus));

    QDBusConnection connection = bus.connect("tessaly");
    test::SendrixOnBus sendrix(connection);
    QStringList errors;
    BroadcasterLink link(linkSettings(root, connection, errors));

    test::Studio studio(&link);
    switchSendrixOn(root);
    studio.writePlaylist({item("One", 5), item("Two", 5), item("Three", 5)});
    studio.activate();
    const auto run = [&](int ticks) { play(studio, ticks); };
    run(1);
    ASSERT_TRUE(test::waitFor([&] { return !errors.isEmpty(); }, 30000));
    // Without a display Sendrix says so in its log and ends with 1.
    EXPECT_TRUE(errors[0].startsWith("The Internet broadcaster Sendrix could not be started: it "
                                     "ended with exit code 1. Song titles do not reach"))
        << errors[0].toStdString();
    EXPECT_FALSE(link.broadcasterOn());

    // One's start tries again, and fails as silently as it should.
    studio.engine().VrDemoButtonStartClick();
    run(2);
    ASSERT_TRUE(link.broadcasterOn()) << "the link is tried again";
    ASSERT_TRUE(test::waitFor([&] { return !link.broadcasterOn(); }, 30000));

    // Sendrix gets a screen of its own kind; Two's start links and announces Two.
    QDBusMessage update =
        QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                       "org.freedesktop.DBus", "UpdateActivationEnvironment");
    qDBusRegisterMetaType<QMap<QString, QString>>();
    update << QVariant::fromValue(QMap<QString, QString>{{"QT_QPA_PLATFORM", "offscreen"}});
    ASSERT_EQ(connection.call(update).type(), QDBusMessage::ReplyMessage);
    ASSERT_TRUE(studio.tickUntil([&] { return studio.engine().field("TITLE") == "Two"; }, 100));
    run(3);
    ASSERT_TRUE(test::waitFor([&] { return songChangesLogged(log) == 1; }, 30000));
    EXPECT_TRUE(linefile::read(log).filter("Song change: ").at(0).contains("Two Artist - Two"));
    EXPECT_TRUE(link.broadcasterOn());
    EXPECT_EQ(errors.size(), 1) << errors.join('\n').toStdString();

    // Released by the studio, the Sendrix the bus started ends by itself.
    ASSERT_TRUE(sendrix.running());
    studio.engine().FormClose();
    EXPECT_TRUE(sendrix.waitUntilGone(20000));
}

} // namespace
} // namespace kelvo
