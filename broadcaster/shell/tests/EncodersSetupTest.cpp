/*
 * Drives the Sendrix windows as a user would to set up an Ogg encoder and checks that it streams
 * to a local Icecast server. The fixture builds a SendrixShell whose encoder side uses the
 * built-in encoder plugins, a system clock and a Qt main loop, then opens the main window.
 * feedUntil pushes a generated tone into the core block by block while it polls a condition. The
 * tests answer modal dialogs through onModal, listen to the stream with curl, and read the
 * server's stats, the saved config and the log file. restart rebuilds window and shell on the same
 * files to check what persists.
 */
#include "broadcaster/engine/BuiltinEncoderPlugins.h"
#include "broadcaster/engine/OggSerialNumbers.h"
#include "broadcaster/engine/tests/ManualEncoderTimers.h"
#include "broadcaster/engine/tests/OggTestTools.h"
#include "broadcaster/model/TSongInfo.h"
#include "broadcaster/shell/EncoderSide.h"
#include "broadcaster/shell/SendrixShell.h"
#include "broadcaster/shell/tests/ModalSteps.h"
#include "broadcaster/shell/ui/EncodersWindowHost.h"
#include "broadcaster/shell/ui/SkinButton.h"
#include "broadcaster/shell/ui/TfoKelvoEncoders.h"
#include "broadcaster/shell/ui/TfoKelvoSendrix.h"
#include "broadcaster/streaming/HttpWorker.h"
#include "broadcaster/streaming/StreamerFactory.h"
#include "broadcaster/streaming/tests/IcecastServer.h"
#include "platform/capture/ManualSource.h"
#include "platform/core/AtomicFile.h"
#include "testsupport/TestEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

using test::childOf;
using test::IcecastServer;
using test::onModal;

// One block per 100 ms wait in feedUntil keeps the audio close to real time.
constexpr int kBlockFrames = 4410; // 100 ms

// Sendrix as a station starts it on an empty suite root: the real encoder
// kinds, a private icecast2 on 127.0.0.1, audio fed in real time.
class EncodersSetupTest : public ::testing::Test
{
protected:
    EncodersSetupTest()
    {
        // Each test starts without settings, window layout or earlier log lines; the flood test
        // counts lines in the log.
        for (const QString& f : {m_files.config, m_files.guiIni, m_files.log})
            QFile::remove(f);
        connect();
    }

    void connect()
    {
        // The factory lambda builds the encoder side with plugins from the suite's plugins folder,
        // the fixture's streamers and loop, a new ManualSource per request whatever the int
        // argument, and a callback that ignores its string.
        m_shell = std::make_unique<SendrixShell>(m_clock, m_loop, m_files, [this] {
            SendrixSides sides;
            sides.encoders = std::make_unique<EncoderSide>(std::make_unique<TEncoders_wrapper>(
                test::suiteRoot() + QStringLiteral("/plugins"), builtinEncoderPlugins(m_services),
                m_streamers, m_loop, [](int) { return std::make_unique<ManualSource>(); },
                [](const QString&) {}));
            return sides;
        });
        m_shell->StartUp();
        // The window is given the gui ini file; after restart the test expects the encoders window
        // to come back visible.
        m_window = std::make_unique<TfoKelvoSendrix>(*m_shell, m_files.guiIni);
        m_window->show();
    }

    void restart()
    {
        // The window goes before the shell it was built on; connect then reads the same config and
        // ini files again.
        m_window->close();
        m_window.reset();
        m_shell.reset();
        connect();
    }

    // Dereferences without a check, so it is only valid while a started shell exists.
    TEncoderList& encoders() { return *m_shell->core().encoders()->EncoderList(); }
    // Can be null before the encoders window is created, which is why the tests assert it first.
    TfoKelvoEncoders* encodersWindow() { return m_window->encodersWindow().window(); }

    // Feeds a tone while waiting; bounded by the time given.
    bool feedUntil(int timeoutMs, const std::function<bool()>& done)
    {
        const QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            // m_frame is passed as the start frame and moved on by one block, so each call carries
            // on from the last block.
            const QByteArray pcm = test::toneBlock(440, kBlockFrames, m_frame);
            m_frame += kBlockFrames;
            m_shell->core().SoundData(reinterpret_cast<const std::uint8_t*>(pcm.constData()),
                                      std::int32_t(pcm.size()));
            // qWait runs the event loop for 100 ms so the encoder, streamer and server work; done
            // is checked only after this, so at least one block is always fed.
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
        // Handlers are registered before the action fires, and nested: the chooser's handler
        // registers the config dialog's handler before clicking OK, because that OK is what opens
        // the config dialog.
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
        // Triggering New opens the chooser that the handlers above answer.
        childOf<QAction>(&frame, "alNew")->trigger();
    }

    // Members are destroyed in reverse order, so the window and shell declared last go before the
    // loop, streamers and services they use; m_services needs clock, streamers, serials and timers
    // declared above it.
    IcecastServer m_server;
    SystemClock m_clock;
    QtMainLoop m_loop{qApp};
    HttpWorker m_http{m_loop};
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

    // Selecting the first row is what alStart acts on.
    frame.listView()->setCurrentItem(frame.listView()->topLevelItem(0));
    childOf<QAction>(&frame, "alStart")->trigger();
    // Waits up to 15 s for column 2 of the row to read "Encoding"; on failure it prints the
    // encoder's status text and the server's error log.
    ASSERT_TRUE(feedUntil(15000,
                          [&] {
                              frame.RefreshStatus();
                              return frame.listView()->topLevelItem(0)->text(2) ==
                                     QLatin1String("Encoding");
                          }))
        << encoders().GetItem(0)->GetStatusText().toStdString()
        << m_server.errorLog().toStdString();

    QProcess listener;
    // curl saves at most 4 s of the mount to heard.ogg.
    listener.start(QStringLiteral("curl"),
                   {QStringLiteral("-s"), QStringLiteral("--max-time"), QStringLiteral("4"),
                    QStringLiteral("-o"), test::suiteRoot() + QStringLiteral("/heard.ogg"),
                    QStringLiteral("http://127.0.0.1:%1/live.ogg").arg(port)});
    ASSERT_TRUE(listener.waitForStarted(5000));
    QByteArray stats;
    // Feeding goes on until the server's stats count the curl listener.
    EXPECT_TRUE(feedUntil(8000, [&] {
        stats = m_server.stats();
        return stats.contains("<listeners>1</listeners>");
    })) << stats.toStdString();
    EXPECT_TRUE(stats.contains("<server_name>Kelvo Test FM</server_name>")) << stats.toStdString();
    EXPECT_TRUE(stats.contains("<genre>Jazz</genre>"));

    // Fields are URL-encoded; the song label shows them decoded as "Tone Artist - Sine in A".
    m_shell->SongChange(QStringLiteral("&artist=Tone%20Artist&title=Sine%20in%20A"));
    // A condition that never holds makes this a fixed 1.5 s of audio and events.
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
    // The encoder is stored under Qor, Encoders, Encoder0 in the reloaded config.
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

// A studio announcing a thousand songs a second: the listener keeps hearing
// the stream, which restarts for a new title at most once an interval, and
// the log is not flooded.
TEST_F(EncodersSetupTest, ASongChangeFloodNeitherSplitsTheStreamNorFloodsTheLog)
{
    QTest::mouseClick(childOf<SkinButton>(m_window.get(), "btEncoders"), Qt::LeftButton);
    TfrmEncoders& frame = encodersWindow()->frame();
    const QString port = QString::number(m_server.port());
    addOggEncoder(frame, port);
    frame.listView()->setCurrentItem(frame.listView()->topLevelItem(0));
    childOf<QAction>(&frame, "alStart")->trigger();
    ASSERT_TRUE(feedUntil(15000, [&] {
        frame.RefreshStatus();
        return frame.listView()->topLevelItem(0)->text(2) == QLatin1String("Encoding");
    })) << encoders().GetItem(0)->GetStatusText().toStdString();

    const QString heard = test::suiteRoot() + QStringLiteral("/flood.ogg");
    QProcess listener;
    listener.start(QStringLiteral("curl"),
                   {QStringLiteral("-s"), QStringLiteral("--max-time"), QStringLiteral("10"),
                    QStringLiteral("-o"), heard,
                    QStringLiteral("http://127.0.0.1:%1/live.ogg").arg(port)});
    ASSERT_TRUE(listener.waitForStarted(5000));
    // Matches "<listeners>1<" in the server stats once curl has joined.
    ASSERT_TRUE(feedUntil(8000, [&] { return m_server.stats().contains("<listeners>1<"); }));

    // A hundred song changes with every 100 ms of audio, for seven seconds.
    int sent = 0;
    // About 70 blocks of 100 song changes each give roughly 7000; the check below asks only for
    // 5000, to allow for slow iterations.
    feedUntil(7000, [&] {
        for (int i = 0; i < 100; ++i, ++sent)
            m_shell->SongChange(QStringLiteral("&artist=Flood&title=Song%20%1").arg(sent));
        return false;
    });
    // Waits out curl's 10 s limit before the file is examined.
    feedUntil(12000, [&] { return listener.state() == QProcess::NotRunning; });
    EXPECT_GE(sent, 5000);

    const test::ToolRun info = test::ogginfo(heard);
    // The stream the listener joined, at most two new titles in seven
    // seconds and the one held at the end.
    EXPECT_LE(info.output.count(QLatin1String("New logical stream")), 4)
        << info.output.left(2000).toStdString();
    const QString wav = test::suiteRoot() + QStringLiteral("/flood.wav");
    ASSERT_TRUE(test::oggdec(heard, wav));
    // 44100 Hz stereo 16-bit: at least six of the ten seconds listened.
    EXPECT_GT(QFile(wav).size(), 6 * 176400);
    const QByteArray log = readWholeFile(m_files.log);
    // Song changes may reach the log at most three times, and the rate warning appears exactly
    // once.
    EXPECT_LE(log.count("> Song change: Flood - "), 3);
    EXPECT_EQ(log.count("> Song changes come faster than one every 5 s"), 1);
}

} // namespace
} // namespace kelvo
