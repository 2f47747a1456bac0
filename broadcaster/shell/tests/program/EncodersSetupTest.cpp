#include "broadcaster/engine/BuiltinEncoderPlugins.h"
#include "broadcaster/engine/encoder/tests/ManualEncoderTimers.h"
#include "broadcaster/engine/ogg/OggSerialNumbers.h"
#include "broadcaster/engine/ogg/tests/OggTestTools.h"
#include "broadcaster/model/TSongInfo.h"
#include "broadcaster/shell/core/BuiltinRelayPlugins.h"
#include "broadcaster/shell/core/EncoderSide.h"
#include "broadcaster/shell/core/SendrixShell.h"
#include "broadcaster/shell/core/TRelays_wrapper.h"
#include "broadcaster/shell/tests/common/ModalSteps.h"
#include "broadcaster/shell/ui/common/SkinButton.h"
#include "broadcaster/shell/ui/encoders/EncodersWindowHost.h"
#include "broadcaster/shell/ui/encoders/TfoKelvoEncoders.h"
#include "broadcaster/shell/ui/mainwindow/TfoKelvoSendrix.h"
#include "broadcaster/shell/ui/statistics/RelayConfigPlugins.h"
#include "broadcaster/shell/ui/statistics/RelaysWindow.h"
#include "broadcaster/shell/ui/statistics/TfoKelvoRelays.h"
#include "broadcaster/streaming/http/HttpWorker.h"
#include "broadcaster/streaming/relays/RelayInstanceIds.h"
#include "broadcaster/streaming/relays/RelayPluginRecords.h"
#include "broadcaster/streaming/relays/RelayServices.h"
#include "broadcaster/streaming/sources/StreamerFactory.h"
#include "platform/capture/ManualSource.h"
#include "platform/core/AtomicFile.h"
#include "testsupport/LoopbackPeer.h"
#include "testsupport/PrivateSessionBus.h"
#include "testsupport/TestEnvironment.h"
#include "testsupport/peers/ChildProcess.h"
#include "testsupport/peers/IcecastServer.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QTreeWidget>
#include <QtEndian>
#include <cstdio>
#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <sys/stat.h>

namespace kelvo {
namespace {

using test::childOf;
using test::IcecastServer;
using test::onModal;

constexpr int kBlockFrames = 4410; // 100 ms

// Sendrix as a station starts it on an empty suite root: the real encoder
// kinds, a private icecast2 on 127.0.0.1, audio fed in real time.
class EncodersSetupTest : public ::testing::Test
{
protected:
    EncodersSetupTest()
    {
        for (const QString& f : {m_files.config, m_files.guiIni, m_files.log})
            QFile::remove(f);
        connect();
    }

    void connect()
    {
        m_shell = std::make_unique<SendrixShell>(m_clock, m_loop, m_files, [this] {
            SendrixSides sides;
            sides.relays = std::make_unique<TRelays_wrapper>(
                test::suiteRoot(), builtinRelayPlugins(m_relayServices),
                std::make_unique<TTouch>(
                    "Kelvo", "2.6.0", m_clock, m_http,
                    TTouch::Directory{QStringLiteral("127.0.0.1:%1").arg(test::closedPort())},
                    m_clock.wallTime()),
                m_clock);
            sides.encoders = std::make_unique<EncoderSide>(std::make_unique<TEncoders_wrapper>(
                test::suiteRoot() + QStringLiteral("/plugins"), builtinEncoderPlugins(m_services),
                m_streamers, m_loop, [](int) { return std::make_unique<ManualSource>(); },
                [](const QString&) {}));
            return sides;
        });
        m_shell->StartUp();
        m_window = std::make_unique<TfoKelvoSendrix>(
            *m_shell, m_files.guiIni,
            TfrmRelayEdit::ConfigPages{test::suiteRoot(),
                                       builtinRelayConfigPlugins(m_relayServices)});
        m_window->show();
    }

    void restart()
    {
        m_window->close();
        m_window.reset();
        m_shell.reset();
        connect();
    }

    TEncoderList& encoders() { return *m_shell->core().encoders()->EncoderList(); }
    TfoKelvoEncoders* encodersWindow() { return m_window->encodersWindow().window(); }

    // Feeds a tone while waiting; bounded by the time given.
    bool feedUntil(int timeoutMs, const std::function<bool()>& done)
    {
        const QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            const QByteArray pcm = test::toneBlock(440, kBlockFrames, m_frame);
            m_frame += kBlockFrames;
            m_shell->core().SoundData(reinterpret_cast<const std::uint8_t*>(pcm.constData()),
                                      std::int32_t(pcm.size()));
            QTest::qWait(100);
            if (done())
                return true;
        }
        return false;
    }

    // New in the encoders window: the chooser's first kind, Ogg, and its
    // settings page filled as a user would for the local server.
    static void addOggEncoder(TfrmEncoders& frame, const QString& port)
    {
        onModal(QStringLiteral("foPluginList"), [port](QWidget* chooser) {
            onModal(QStringLiteral("foPluginConfig"), [port](QWidget* dialog) {
                childOf<QLineEdit>(dialog, "eHost")->setText(QStringLiteral("127.0.0.1"));
                childOf<QLineEdit>(dialog, "ePort")->setText(port);
                childOf<QLineEdit>(dialog, "ePassword")
                    ->setText(QLatin1String(IcecastServer::kSourcePassword));
                childOf<QLineEdit>(dialog, "eName")->setText(QStringLiteral("Kelvo Test FM"));
                childOf<QComboBox>(dialog, "eGenre")->setCurrentText(QStringLiteral("Jazz"));
                childOf<QPushButton>(dialog, "btOK")->click();
            });
            childOf<QPushButton>(chooser, "btOK")->click();
        });
        childOf<QAction>(&frame, "alNew")->trigger();
    }

    // New in the statistics window, opened by its button: the Icecast 2
    // kind, its page set to a server on 127.0.0.1 at that port.
    TfrmRelayEdit& addRelayInStatisticsWindow(const QString& port)
    {
        if (!m_window->relaysWindowVisible())
            QTest::mouseClick(childOf<SkinButton>(m_window.get(), "btRelays"), Qt::LeftButton);
        TfrmRelayEdit& relays = m_window->relaysWindow().window()->relayEdit();
        onModal(QStringLiteral("foPluginList"), [port](QWidget* chooser) {
            onModal(QStringLiteral("foPluginConfig"), [port](QWidget* page) {
                childOf<QLineEdit>(page, "eHost")->setText(QStringLiteral("127.0.0.1"));
                childOf<QLineEdit>(page, "ePort")->setText(port);
                childOf<QPushButton>(page, "btOK")->click();
            });
            auto* kinds = childOf<QTreeWidget>(chooser, "tvList");
            kinds->topLevelItem(4)->setCheckState(0, Qt::Checked); // Icecast 2
            childOf<QPushButton>(chooser, "btOK")->click();
        });
        relays.alNew()->trigger();
        return relays;
    }

    // A listener of the local server's stream that writes what it hears to
    // file as it comes, until it is stopped; true once the server counts it.
    bool startListener(QProcess& listener, const QString& file)
    {
        listener.start(QStringLiteral("curl"),
                       {QStringLiteral("-s"), QStringLiteral("-N"), QStringLiteral("--max-time"),
                        QStringLiteral("60"), QStringLiteral("-o"), file,
                        QStringLiteral("http://127.0.0.1:%1/live.ogg").arg(m_server.port())});
        return listener.waitForStarted(5000) &&
               feedUntil(8000, [&] { return m_server.stats().contains("<listeners>1<"); });
    }

    // New in the encoders window, opened by its button: Ogg to the local server.
    TfrmEncoders& addEncoderInEncodersWindow()
    {
        if (!m_window->encodersWindowVisible())
            QTest::mouseClick(childOf<SkinButton>(m_window.get(), "btEncoders"), Qt::LeftButton);
        TfrmEncoders& frame = encodersWindow()->frame();
        addOggEncoder(frame, QString::number(m_server.port()));
        return frame;
    }

    IcecastServer m_server;
    SystemClock m_clock;
    QtMainLoop m_loop{qApp};
    HttpWorker m_http{m_loop};
    RelayInstanceIds m_relayIds;
    RelayServices m_relayServices{m_http, m_loop, m_relayIds, {}};
    StreamerFactory m_streamers{m_clock, m_http};
    OggSerialNumbers m_serials{Random(11)};
    test::ManualEncoderTimers m_timers;
    EncoderServices m_services{m_clock,   m_streamers,
                               m_serials, m_timers,
                               QString(), test::suiteRoot() + QStringLiteral("/archive")};
    SendrixFiles m_files = SendrixFiles::inFolder(test::suiteRoot());
    std::unique_ptr<SendrixShell> m_shell;
    std::unique_ptr<TfoKelvoSendrix> m_window;
    std::int64_t m_frame = 0;
};

// The settings file as it is on disk now, parsed; its mode is checked.
pugi::xml_document savedSettings(const QString& path)
{
    struct stat st
    {
    };
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the file holds server passwords";
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_file(QFile::encodeName(path).constData())) << path.toStdString();
    return doc;
}

std::string savedText(const pugi::xml_document& doc, const char* xpath)
{
    return doc.select_node(xpath).node().text().get();
}

// Staff add a relay in the statistics window and an encoder in the encoders
// window, configure and delete: each change is in the file before the
// program ends, which a crash may never let it do.
TEST_F(EncodersSetupTest, ChangesInTheStatisticsAndEncodersWindowsAreSavedAtOnce)
{
    TfrmRelayEdit& relays = addRelayInStatisticsWindow(QStringLiteral("8123"));
    ASSERT_EQ(m_shell->core().relays()->Relays().Count(), 1);
    {
        const pugi::xml_document saved = savedSettings(m_files.config);
        EXPECT_EQ(savedText(saved, "/CONFIG/Qor/Relays/Count"), "1");
        EXPECT_EQ(savedText(saved, "/CONFIG/Qor/Relays/Relay0/PluginGUID"),
                  icecast2RelayInfo()->GUID);
        EXPECT_EQ(savedText(saved, "/CONFIG/Qor/Relays/Relay0/Port"), "8123");
    }

    TfrmEncoders& frame = addEncoderInEncodersWindow();
    ASSERT_EQ(encoders().Count(), 1);
    {
        const pugi::xml_document saved = savedSettings(m_files.config);
        EXPECT_EQ(savedText(saved, "/CONFIG/Qor/Encoders/Count"), "1");
        EXPECT_EQ(savedText(saved, "/CONFIG/Qor/Encoders/Encoder0/Streamer/port"),
                  std::to_string(m_server.port()));
        EXPECT_EQ(savedText(saved, "/CONFIG/Qor/Relays/Count"), "1");
    }

    // Configured: the relay's new port.
    onModal(QStringLiteral("foPluginConfig"), [](QWidget* page) {
        childOf<QLineEdit>(page, "ePort")->setText(QStringLiteral("8124"));
        childOf<QPushButton>(page, "btOK")->click();
    });
    relays.alConfig()->trigger();
    EXPECT_EQ(savedText(savedSettings(m_files.config), "/CONFIG/Qor/Relays/Relay0/Port"), "8124");

    // Deleted: the encoder, after its question.
    frame.listView()->setCurrentItem(frame.listView()->topLevelItem(0));
    test::answerMessageBox(QMessageBox::Yes);
    childOf<QAction>(&frame, "alDelete")->trigger();
    ASSERT_EQ(encoders().Count(), 0);
    const pugi::xml_document saved = savedSettings(m_files.config);
    EXPECT_EQ(savedText(saved, "/CONFIG/Qor/Encoders/Count"), "0");
    EXPECT_EQ(savedText(saved, "/CONFIG/Qor/Relays/Count"), "1");
}

// Set in the environment of the program the crash test below starts and kills.
constexpr const char* kCrashChild = "KELVO_SENDRIX_CRASH_CHILD";

// Runs only as that program: staff add a relay and an encoder in the
// windows, and the program is killed before it ever ends.
class UnderSendrixCrash : public EncodersSetupTest
{
};

TEST_F(UnderSendrixCrash, StaffAddARelayAndAnEncoderAndTheProgramIsKilled)
{
    if (qEnvironmentVariableIsEmpty(kCrashChild))
        GTEST_SKIP() << "started by SendrixCrash";
    addRelayInStatisticsWindow(QStringLiteral("8123"));
    addEncoderInEncodersWindow();
    ASSERT_EQ(m_shell->core().relays()->Relays().Count(), 1);
    ASSERT_EQ(encoders().Count(), 1);
    m_server.stop(); // nothing of the test outlives the kill
    std::printf("ADDED %s\n", qPrintable(test::suiteRoot()));
    std::fflush(stdout);
    QTest::qWait(120000);
    ADD_FAILURE() << "never killed";
}

// The relay and the encoder as the settings file holds them.
void expectRelayAndEncoder(const QString& config)
{
    const pugi::xml_document saved = savedSettings(config);
    EXPECT_EQ(savedText(saved, "/CONFIG/Qor/Relays/Count"), "1");
    EXPECT_EQ(savedText(saved, "/CONFIG/Qor/Relays/Relay0/PluginGUID"), icecast2RelayInfo()->GUID);
    EXPECT_EQ(savedText(saved, "/CONFIG/Qor/Relays/Relay0/Port"), "8123");
    EXPECT_EQ(savedText(saved, "/CONFIG/Qor/Encoders/Count"), "1");
    EXPECT_EQ(savedText(saved, "/CONFIG/Qor/Encoders/Encoder0/Streamer/host"), "127.0.0.1");
}

// What staff entered in the windows survives SIGKILL of the program that
// held it; Sendrix started again has both, also after a SIGKILL of its own
// and a start after that, which saves its live settings when it ends.
TEST(SendrixCrash, ARelayAndAnEncoderAddedInTheWindowsSurviveSigkillAndRestart)
{
    test::ChildProcess child;
    qputenv(kCrashChild, "1");
    const bool started = child.start(QCoreApplication::applicationFilePath(),
                                     {QStringLiteral("--gtest_filter=UnderSendrixCrash.*")},
                                     test::ChildProcess::Output::Captured);
    qunsetenv(kCrashChild);
    ASSERT_TRUE(started);
    const QRegularExpression added(QStringLiteral("ADDED (\\S+)\n"));
    QString root;
    for (int i = 0; i < 600 && root.isEmpty() && !child.waitForFinished(100); ++i)
        root = added.match(QString::fromLocal8Bit(child.output())).captured(1);
    ASSERT_FALSE(root.isEmpty()) << child.output().toStdString();
    const auto removeRoot = qScopeGuard([&root] { QDir(root).removeRecursively(); });
    child.kill();
    ASSERT_TRUE(child.waitForFinished(10000));
    EXPECT_TRUE(child.crashed());
    const QString config = root + QStringLiteral("/sendrix.xml");
    expectRelayAndEncoder(config);

    test::PrivateSessionBus bus;
    QProcessEnvironment environment = bus.clientEnvironment();
    environment.insert(QStringLiteral("KELVO_ROOT"), root);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QString log = root + QStringLiteral("/sendrix.log");
    int starts = 1; // the killed program's
    for (const bool kill : {true, false}) {
        SCOPED_TRACE(kill ? "killed" : "ended");
        QProcess sendrix;
        sendrix.setProcessEnvironment(environment);
        sendrix.setProcessChannelMode(QProcess::ForwardedChannels);
        sendrix.start(QStringLiteral(KELVO_SENDRIX), {});
        ASSERT_TRUE(sendrix.waitForStarted(30000));
        ++starts;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return readWholeFile(log).count("> Sendrix initialized.") == starts; }, 30000));
        if (kill)
            sendrix.kill();
        else
            sendrix.terminate();
        ASSERT_TRUE(sendrix.waitForFinished(30000));
        EXPECT_EQ(sendrix.exitStatus(), kill ? QProcess::CrashExit : QProcess::NormalExit);
        expectRelayAndEncoder(config);
    }
    EXPECT_TRUE(readWholeFile(log).endsWith("> Shutting down...\r\n"))
        << "the last start ended and saved what it held";
}

TEST_F(EncodersSetupTest, AnOggEncoderSetUpThroughTheWindowsStreamsToIcecast)
{
    auto* btEncoders = childOf<SkinButton>(m_window.get(), "btEncoders");
    ASSERT_TRUE(btEncoders->isEnabled());
    QTest::mouseClick(btEncoders, Qt::LeftButton);
    ASSERT_NE(encodersWindow(), nullptr);
    EXPECT_TRUE(encodersWindow()->isVisible());
    EXPECT_TRUE(btEncoders->isLit());
    EXPECT_EQ(childOf<QLabel>(m_window.get(), "lbEncoderStates")->text(),
              QStringLiteral("No encoders"));

    TfrmEncoders& frame = encodersWindow()->frame();
    const QString port = QString::number(m_server.port());
    addOggEncoder(frame, port);
    ASSERT_EQ(encoders().Count(), 1);

    frame.listView()->setCurrentItem(frame.listView()->topLevelItem(0));
    childOf<QAction>(&frame, "alStart")->trigger();
    ASSERT_TRUE(feedUntil(15000,
                          [&] {
                              frame.RefreshStatus();
                              return frame.listView()->topLevelItem(0)->text(2) ==
                                     QLatin1String("Encoding");
                          }))
        << encoders().GetItem(0)->GetStatusText().toStdString()
        << m_server.errorLog().toStdString();

    QProcess listener;
    listener.start(QStringLiteral("curl"),
                   {QStringLiteral("-s"), QStringLiteral("--max-time"), QStringLiteral("4"),
                    QStringLiteral("-o"), test::suiteRoot() + QStringLiteral("/heard.ogg"),
                    QStringLiteral("http://127.0.0.1:%1/live.ogg").arg(port)});
    ASSERT_TRUE(listener.waitForStarted(5000));
    QByteArray stats;
    EXPECT_TRUE(feedUntil(8000, [&] {
        stats = m_server.stats();
        return stats.contains("<listeners>1</listeners>");
    })) << stats.toStdString();
    EXPECT_TRUE(stats.contains("<server_name>Kelvo Test FM</server_name>")) << stats.toStdString();
    EXPECT_TRUE(stats.contains("<genre>Jazz</genre>"));

    m_shell->SongChange(QStringLiteral("&artist=Tone%20Artist&title=Sine%20in%20A"));
    feedUntil(1500, [] { return false; });
    EXPECT_EQ(childOf<QLabel>(m_window.get(), "lbSong")->text(),
              QStringLiteral("Tone Artist - Sine in A"));
    EXPECT_EQ(childOf<QLabel>(m_window.get(), "lbEncoderStates")->text(),
              QStringLiteral("1: Encoding"));
    feedUntil(6000, [&] { return listener.state() == QProcess::NotRunning; });
    EXPECT_GT(QFile(test::suiteRoot() + QStringLiteral("/heard.ogg")).size(), 4096);

    // The encoder and the open window are kept for the next start.
    restart();
    ASSERT_NE(encodersWindow(), nullptr);
    EXPECT_TRUE(encodersWindow()->isVisible());
    ASSERT_EQ(encoders().Count(), 1);
    const ConfigDocPtr entry = m_shell->config()
                                   .GetSection(QStringLiteral("Qor"))
                                   ->GetSection(QStringLiteral("Encoders"))
                                   ->GetSection(QStringLiteral("Encoder0"));
    const ConfigDocPtr streamer = entry->GetSection(QStringLiteral("Streamer"));
    EXPECT_EQ(streamer->ReadString(QStringLiteral("host"), {}), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(streamer->ReadString(QStringLiteral("port"), {}), port);
    EXPECT_EQ(streamer->ReadString(QStringLiteral("mount"), {}), QStringLiteral("/live.ogg"));
    EXPECT_EQ(streamer->ReadInteger(QStringLiteral("version"), -1), 1);
    EXPECT_EQ(entry->GetSection(QStringLiteral("FileSink"))->ReadString("Filename", {}),
              QStringLiteral("stream.%yyyy-mm-dd.hhnnss%.ogg"));
    EXPECT_EQ(encodersWindow()->frame().listView()->topLevelItemCount(), 1);

    // The Encoders button hides it again and its lamp goes out.
    QTest::mouseClick(childOf<SkinButton>(m_window.get(), "btEncoders"), Qt::LeftButton);
    EXPECT_FALSE(encodersWindow()->isVisible());
    EXPECT_FALSE(childOf<SkinButton>(m_window.get(), "btEncoders")->isLit());
}

// What each logical stream that has ended in a listener's copy carries, in
// frames: the granule position of its last page, which is marked so.
QList<std::int64_t> endedOggStreams(const QString& file)
{
    QFile in(file);
    QList<std::int64_t> frames;
    if (in.open(QIODevice::ReadOnly))
        for (const QByteArray& page : test::oggPages(in.readAll()))
            if ((std::uint8_t(page[5]) & 0x04) != 0)
                frames << qFromLittleEndian<std::int64_t>(page.constData() + 6);
    return frames;
}

// A studio announcing a thousand songs a second: the listener keeps hearing
// the stream, which restarts for a new title at most once an interval, and
// the log is not flooded.
TEST_F(EncodersSetupTest, ASongChangeFloodNeitherSplitsTheStreamNorFloodsTheLog)
{
    QTest::mouseClick(childOf<SkinButton>(m_window.get(), "btEncoders"), Qt::LeftButton);
    TfrmEncoders& frame = encodersWindow()->frame();
    addOggEncoder(frame, QString::number(m_server.port()));
    frame.listView()->setCurrentItem(frame.listView()->topLevelItem(0));
    childOf<QAction>(&frame, "alStart")->trigger();
    ASSERT_TRUE(feedUntil(15000, [&] {
        frame.RefreshStatus();
        return frame.listView()->topLevelItem(0)->text(2) == QLatin1String("Encoding");
    })) << encoders().GetItem(0)->GetStatusText().toStdString();
    const QString heard = test::suiteRoot() + QStringLiteral("/flood.ogg");
    QProcess listener;
    ASSERT_TRUE(startListener(listener, heard));
    const std::int64_t listening = m_frame;

    // A hundred song changes with every 100 ms of audio, for seven seconds.
    // A title passes on between two blocks: the frames fed until the log
    // tells it belong to the streams before it.
    QList<std::int64_t> passed;
    const auto notePassed = [&] {
        if (readWholeFile(m_files.log).count("> Song change: Flood - ") > passed.size())
            passed << m_frame;
    };
    int sent = 0;
    feedUntil(7000, [&] {
        for (int i = 0; i < 100; ++i, ++sent)
            m_shell->SongChange(QStringLiteral("&artist=Flood&title=Song%20%1").arg(sent));
        notePassed();
        return false;
    });
    EXPECT_GE(sent, 5000);
    // The title held at the end passes once its interval is over and ends the
    // third stream, whose end then reaches the listener: an open stream's end
    // waits in the encoder's and the server's pages.
    const bool ended = feedUntil(15000, [&] {
        notePassed();
        return passed.size() >= 3 && endedOggStreams(heard).size() >= 3;
    });
    listener.terminate();
    listener.waitForFinished(5000);
    ASSERT_TRUE(ended) << passed.size() << " titles passed on";
    // The stream the listener joined, the first title, the one held through
    // the interval and the one held at the end; each title's stream carries
    // every frame fed while it was on.
    EXPECT_EQ(passed.size(), 3);
    const test::ToolRun info = test::ogginfo(heard);
    EXPECT_LE(info.output.count(QLatin1String("New logical stream")), 4)
        << info.output.left(2000).toStdString();
    EXPECT_EQ(endedOggStreams(heard).mid(1),
              QList<std::int64_t>({passed[1] - passed[0], passed[2] - passed[1]}));
    // 44100 Hz stereo 16-bit after a 44-byte header: all that was fed while
    // the listener listened, until the last title, is heard; two intervals
    // of five seconds, fed at more than four fifths of real time.
    const QString wav = test::suiteRoot() + QStringLiteral("/flood.wav");
    ASSERT_TRUE(test::oggdec(heard, wav));
    EXPECT_GT(passed[2] - listening, 8 * 44100);
    EXPECT_GE((QFile(wav).size() - 44) / 4, passed[2] - listening);
    EXPECT_EQ(readWholeFile(m_files.log).count("> Song changes come faster than one every 5 s"), 1);
}

} // namespace
} // namespace kelvo
