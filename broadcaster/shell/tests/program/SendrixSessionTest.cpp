// The real sendrix, started by a private session bus as a studio's first
// call starts it, streaming a tone to a private icecast2 on an Ogg and an MP3
// mount: what listeners see when it is killed and started again, and when
// its session ends.
#include "broadcaster/plugins/BuiltinEncoderRecords.h"
#include "broadcaster/shell/settings/TConfigDoc_XML.h"
#include "platform/core/LineFile.h"
#include "testsupport/PrivateSessionBus.h"
#include "testsupport/TestEnvironment.h"
#include "testsupport/peers/IcecastServer.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <optional>

namespace kelvo {
namespace {

constexpr const char* kOggMount = "/session.ogg";
constexpr const char* kMp3Mount = "/session.mp3";
// Icecast takes a Shoutcast source for this mount on its port + 1.
constexpr const char* kShoutcastMount = "/session-sc";
constexpr const char* kArtist = "Restart Artist";
constexpr const char* kTitle = "Two Minute Song";

using test::pollFor;

bool processAlive(uint pid)
{
    // A program that ended but is not reaped yet counts as gone.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2, 1) != "Z";
}

void writeStreamer(IConfigDoc& streamer, int port, const char* mount)
{
    streamer.WriteInteger(QStringLiteral("version"), 1); // Icecast 2
    streamer.WriteString(QStringLiteral("host"), QStringLiteral("127.0.0.1"));
    streamer.WriteString(QStringLiteral("port"), QString::number(port));
    streamer.WriteString(QStringLiteral("password"),
                         QLatin1String(test::IcecastServer::kSourcePassword));
    streamer.WriteString(QStringLiteral("mount"), QLatin1String(mount));
    streamer.WriteString(QStringLiteral("name"), QStringLiteral("Session FM"));
    streamer.WriteString(QStringLiteral("description"),
                         QStringLiteral("The station's description"));
    streamer.WriteBool(QStringLiteral("metadata"), true);
}

// Capture at start-up; an Ogg encoder and two MP3 encoders (to Icecast and
// to Shoutcast) that start by themselves after the default five seconds, as
// stations keep them.
void writeSettings(const QString& root, int port)
{
    TConfigDoc_XML settings(root + QStringLiteral("/sendrix.xml"));
    const ConfigDocPtr qor = settings.GetSection(QStringLiteral("Qor"));
    qor->WriteBool(QStringLiteral("AutoStart"), true);
    const ConfigDocPtr encoders = qor->GetSection(QStringLiteral("Encoders"));
    encoders->WriteInteger(QStringLiteral("Count"), 3);
    const auto common = [&](int index, const PluginInfo* info) {
        const ConfigDocPtr encoder = encoders->GetSection(QStringLiteral("Encoder%1").arg(index));
        encoder->WriteString(QStringLiteral("PluginGUID"), QLatin1String(info->GUID));
        encoder->WriteBool(QStringLiteral("AutoStart"), true);
        encoder->WriteInteger(QStringLiteral("AutoStartTime"), 5);
        encoder->WriteBool(QStringLiteral("AutoReconnect"), true);
        encoder->WriteInteger(QStringLiteral("AutoReconnectTime"), 3);
        return encoder;
    };
    const ConfigDocPtr ogg = common(0, oggEncoderInfo());
    writeStreamer(*ogg->GetSection(QStringLiteral("Streamer")), port, kOggMount);
    const ConfigDocPtr mp3 = common(1, mp3EncoderInfo());
    mp3->WriteInteger(QStringLiteral("ServerType"), 2); // Icecast
    const ConfigDocPtr converter = mp3->GetSection(QStringLiteral("Converter"));
    converter->WriteInteger(QStringLiteral("SampleRate"), 44100);
    converter->WriteInteger(QStringLiteral("BitRate"), 128000);
    writeStreamer(*mp3->GetSection(QStringLiteral("Streamer2")), port, kMp3Mount);
    const ConfigDocPtr shoutcast = common(2, mp3EncoderInfo());
    shoutcast->WriteInteger(QStringLiteral("ServerType"), 0);
    const ConfigDocPtr shoutcastConverter = shoutcast->GetSection(QStringLiteral("Converter"));
    shoutcastConverter->WriteInteger(QStringLiteral("SampleRate"), 44100);
    shoutcastConverter->WriteInteger(QStringLiteral("BitRate"), 64000);
    const ConfigDocPtr streamer = shoutcast->GetSection(QStringLiteral("Streamer0"));
    streamer->WriteString(QStringLiteral("host"), QStringLiteral("127.0.0.1"));
    streamer->WriteString(QStringLiteral("port"), QString::number(port));
    streamer->WriteString(QStringLiteral("password"),
                          QLatin1String(test::IcecastServer::kSourcePassword));
    streamer->WriteBool(QStringLiteral("metadata"), true);
    settings.Save();
}

// One session: a bus that starts Sendrix on the suite root, and a studio on
// it that links as Tessaly does (AddRef, then the song on air).
struct Session
{
    explicit Session(const QString& root)
    {
        QProcessEnvironment environment = test::activatedProgramEnvironment(root);
        environment.insert(QStringLiteral("KELVO_CAPTURE_PCM"), QStringLiteral("tone:440,660"));
        bus.emplace(environment);
        QProcess reg;
        reg.setProcessEnvironment(bus->clientEnvironment());
        reg.start(QStringLiteral(KELVO_SENDRIX), {QStringLiteral("/REGSERVER")});
        registered = reg.waitForFinished(20000) && reg.exitCode() == 0;
        studio = bus->connect(QStringLiteral("studio"));
    }

    bool call(const QString& member, const QVariantList& arguments = {})
    {
        QDBusMessage message = QDBusMessage::createMethodCall(
            QStringLiteral("org.kelvo.Sendrix"), QStringLiteral("/SendrixCom"),
            QStringLiteral("org.kelvo.Sendrix.SendrixCom"), member);
        message.setArguments(arguments);
        return studio.call(message, QDBus::Block, 25000).type() == QDBusMessage::ReplyMessage;
    }

    // The studio links and tells its song, as Tessaly does after each
    // (re)start of Sendrix.
    bool link()
    {
        return call(QStringLiteral("AddRef")) &&
               call(QStringLiteral("SongChange"),
                    {QStringLiteral("&artist=%1&title=%2&duration=120000")
                         .arg(QString::fromLatin1(kArtist).replace(' ', QStringLiteral("%20")),
                              QString::fromLatin1(kTitle).replace(' ', QStringLiteral("%20")))});
    }

    uint sendrixPid()
    {
        const QDBusReply<uint> pid =
            studio.interface()->servicePid(QStringLiteral("org.kelvo.Sendrix"));
        return pid.isValid() ? pid.value() : 0;
    }

    std::optional<test::PrivateSessionBus> bus;
    QDBusConnection studio{QString()};
    bool registered = false;
};

class SendrixSessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("icecast2")).isEmpty())
            GTEST_SKIP() << "icecast2 is not installed (scripts/setup installs it)";
        icecast.emplace(QLatin1String(kShoutcastMount));
        writeSettings(root, icecast->port());
    }

    void TearDown() override
    {
        // A Sendrix that outlived its bus (the fault) is ended here.
        for (const uint pid : pids)
            if (processAlive(pid))
                ::kill(pid_t(pid), SIGKILL);
    }

    bool onMount(const char* mount) const
    {
        return icecast->stats().contains(QByteArray("<source mount=\"") + mount + '"');
    }

    // Seconds from the mount's return until its title names the song; -1
    // when either does not come.
    double secondsToTitle(const char* mount)
    {
        if (!pollFor([&] { return onMount(mount); }, 40000))
            return -1;
        QElapsedTimer back;
        back.start();
        if (!pollFor(
                [&] {
                    return icecast->mountValue(QLatin1String(mount), QStringLiteral("title"))
                        .contains(QLatin1String(kTitle));
                },
                30000))
            return -1;
        return back.elapsed() / 1000.0;
    }

    QString log() const
    {
        return QFileInfo::exists(root + QStringLiteral("/sendrix.log"))
                   ? linefile::read(root + QStringLiteral("/sendrix.log")).join('\n')
                   : QString();
    }

    const QString root = test::suiteRoot();
    std::optional<test::IcecastServer> icecast;
    QList<uint> pids;
};

// The song told by the studio before the encoders start (the bus has just
// started Sendrix for the studio's first call, or started it again after a
// kill -9) is the title of both streams from their first moment.
TEST_F(SendrixSessionTest, TheSongOnAirIsTheTitleOfEveryStreamAfterAStartAndARestart)
{
    Session session(root);
    ASSERT_TRUE(session.registered);
    ASSERT_TRUE(session.link());
    pids << session.sendrixPid();
    for (const char* mount : {kOggMount, kMp3Mount, kShoutcastMount}) {
        const double seconds = secondsToTitle(mount);
        EXPECT_GE(seconds, 0) << mount << ": " << icecast->stats().toStdString();
        EXPECT_LE(seconds, 10) << mount;
        std::printf("first start, %s: title %.1f s after the mount appeared\n", mount, seconds);
    }

    // Killed while the song plays: the studio links the Sendrix the bus
    // starts in its place and tells it the same song.
    const uint first = session.sendrixPid();
    ASSERT_NE(first, 0u);
    ::kill(pid_t(first), SIGKILL);
    ASSERT_TRUE(pollFor(
        [&] { return !onMount(kOggMount) && !onMount(kMp3Mount) && !onMount(kShoutcastMount); },
        20000));
    ASSERT_TRUE(session.link());
    pids << session.sendrixPid();
    ASSERT_NE(session.sendrixPid(), first);
    for (const char* mount : {kOggMount, kMp3Mount, kShoutcastMount}) {
        const double seconds = secondsToTitle(mount);
        EXPECT_GE(seconds, 0) << mount << ": " << icecast->stats().toStdString();
        EXPECT_LE(seconds, 10) << mount;
        std::printf("after kill -9, %s: title %.1f s after the mount was back\n", mount, seconds);
    }
    EXPECT_FALSE(icecast->mountValue(QLatin1String(kOggMount), QStringLiteral("title"))
                     .contains(QStringLiteral("description")));
}

// A logout ends the bus daemon: the Sendrix it started ends in order at
// once instead of holding the mounts, and the next session's Sendrix takes
// them.
TEST_F(SendrixSessionTest, ASendrixEndsWithItsBusAndTheNextSessionTakesTheMounts)
{
    uint first = 0;
    {
        Session session(root);
        ASSERT_TRUE(session.registered);
        ASSERT_TRUE(session.link());
        first = session.sendrixPid();
        ASSERT_NE(first, 0u);
        pids << first;
        ASSERT_TRUE(pollFor([&] { return onMount(kOggMount) && onMount(kMp3Mount); }, 40000));

        session.bus->endDaemon();
        QElapsedTimer ending;
        ending.start();
        EXPECT_TRUE(pollFor([&] { return !processAlive(first); }, 15000))
            << "Sendrix outlived its bus:\n"
            << log().right(2000).toStdString();
        std::printf("Sendrix ended %.1f s after its bus\n", ending.elapsed() / 1000.0);
    }
    EXPECT_TRUE(log().contains(QStringLiteral("The session bus has ended")));
    EXPECT_TRUE(log().contains(QStringLiteral("Shutting down...")));
    // Its studio did not crash: the bus went.
    EXPECT_FALSE(log().contains(QStringLiteral("ended without releasing"))) << log().toStdString();

    QElapsedTimer next;
    next.start();
    Session session(root);
    ASSERT_TRUE(session.registered);
    ASSERT_TRUE(session.link());
    pids << session.sendrixPid();
    EXPECT_TRUE(pollFor(
        [&] {
            return icecast->mountValue(QLatin1String(kOggMount), QStringLiteral("title"))
                       .contains(QLatin1String(kTitle)) &&
                   onMount(kMp3Mount);
        },
        45000))
        << icecast->stats().toStdString() << icecast->errorLog().right(2000).toStdString();
    std::printf("the next session's Sendrix on the mounts %.1f s after its studio linked\n",
                next.elapsed() / 1000.0);
}

// Started by hand, Sendrix belongs to no session: it says once that
// automation is gone and streams on until staff end it.
TEST_F(SendrixSessionTest, ASendrixStartedByHandSaysAutomationIsGoneAndStreamsOn)
{
    Session session(root);
    ASSERT_TRUE(session.registered);
    QProcess sendrix;
    QProcessEnvironment environment = session.bus->clientEnvironment();
    environment.insert(QStringLiteral("KELVO_CAPTURE_PCM"), QStringLiteral("tone:440,660"));
    sendrix.setProcessEnvironment(environment);
    sendrix.start(QStringLiteral(KELVO_SENDRIX), {});
    ASSERT_TRUE(sendrix.waitForStarted(10000));
    pids << uint(sendrix.processId());
    ASSERT_TRUE(pollFor([&] { return session.sendrixPid() == uint(sendrix.processId()); }, 30000));
    ASSERT_TRUE(session.link());
    ASSERT_TRUE(pollFor([&] { return onMount(kOggMount) && onMount(kMp3Mount); }, 40000));

    session.bus->endDaemon();
    ASSERT_TRUE(
        pollFor([&] { return log().contains(QStringLiteral("Automation is gone")); }, 15000));
    QThread::msleep(5000);
    EXPECT_EQ(sendrix.state(), QProcess::Running);
    EXPECT_TRUE(onMount(kOggMount) && onMount(kMp3Mount));
    EXPECT_EQ(log().count(QStringLiteral("Automation is gone")), 1);
    EXPECT_FALSE(log().contains(QStringLiteral("Shutting down")));

    // It ends in order when the system ends it.
    sendrix.terminate();
    ASSERT_TRUE(sendrix.waitForFinished(30000));
    EXPECT_EQ(sendrix.exitCode(), 0);
    EXPECT_TRUE(log().contains(QStringLiteral("Shutting down")));
}

} // namespace
} // namespace kelvo
