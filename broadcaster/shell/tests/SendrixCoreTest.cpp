#include "broadcaster/plugins/TPluginList.h"
#include "broadcaster/shell/core/SendrixShell.h"
#include "broadcaster/streaming/relays/TRelayList.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/Error.h"
#include "testsupport/TestEnvironment.h"

#include <QFile>
#include <chrono>
#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <thread>

namespace kelvo {
namespace {

// Stand-ins that record what the core asks of its parts.
struct CoreCalls
{
    QStringList log;
    QByteArray fed;
    // One entry per song change that reached a side, prefixed "encoders" or "relays", so tests can
    // filter each side's count.
    QStringList songs;
    // When set, the next block handed to the encoders throws and the flag clears, so exactly one
    // block fails.
    bool failNextBlock = false;
};

// Keeps the handler the core installs, so deliver can stand in for the sound device; every other
// call is only logged.
class RecordingCapture final : public ICaptureSide
{
public:
    explicit RecordingCapture(CoreCalls& calls) : m_calls(calls) {}
    void Load(IConfigDoc& s) override
    {
        // Logs the stored DeviceID, or "-" when none is stored; the load-order test expects
        // "capture.Load -" on a fresh root.
        m_calls.log << "capture.Load " + s.ReadString("DeviceID", "-");
    }
    void Save(IConfigDoc& s) override
    {
        m_calls.log << QStringLiteral("capture.Save");
        s.WriteInteger(QStringLiteral("DeviceID"), -1);
    }
    void SetDataHandler(DataHandler handler) override { m_handler = std::move(handler); }
    void SetBlockSize(int bytes) override { m_calls.log << QStringLiteral("block %1").arg(bytes); }
    void Start() override { m_calls.log << QStringLiteral("capture.Start"); }
    void Stop() override { m_calls.log << QStringLiteral("capture.Stop"); }
    // Calls the installed handler on the test's own thread; SetDataHandler must have run first,
    // since calling an empty std::function throws std::bad_function_call.
    void deliver(const QByteArray& block)
    {
        m_handler(reinterpret_cast<const std::uint8_t*>(block.constData()),
                  std::int32_t(block.size()));
    }

private:
    CoreCalls& m_calls;
    DataHandler m_handler;
};

class RecordingEncoders final : public IEncoderSide
{
public:
    explicit RecordingEncoders(CoreCalls& calls) : m_calls(calls) {}
    void Load(IConfigDoc&) override { m_calls.log << QStringLiteral("encoders.Load"); }
    void Save(IConfigDoc&) override { m_calls.log << QStringLiteral("encoders.Save"); }
    void Startup() override { m_calls.log << QStringLiteral("encoders.Startup"); }
    void PipelineData(const std::uint8_t* data, std::int32_t size) override
    {
        // std::exchange reads and clears the flag in one step, so only the first block after it is
        // set throws; the tests expect the core to log that error and keep feeding later blocks.
        if (std::exchange(m_calls.failNextBlock, false))
            throw Error(QStringLiteral("encoder choked"));
        m_calls.fed.append(reinterpret_cast<const char*>(data), size);
    }
    void SongChange(ISongInfo& song) override
    {
        // Records the "combine" field, which the song-change test expects as "artist - title", for
        // example "Any Band - Rain".
        m_calls.songs << "encoders " + song.GetValue(QStringLiteral("combine"));
    }
    void GetLevels(double& left, double& right) override
    {
        left = 6;
        right = 12;
    }
    void WriteScript(const QString&, const QString&) override {}
    bool GetRecording() const override { return false; }
    void SetRecording(bool) override {}

private:
    CoreCalls& m_calls;
};

// Holds a real, empty relay list and a plugin list, so the core's calls for them get real objects
// and not stubs.
class RecordingRelays final : public IRelaySide
{
public:
    explicit RecordingRelays(CoreCalls& calls) : m_calls(calls) {}
    void Load(IConfigDoc&) override { m_calls.log << QStringLiteral("relays.Load"); }
    void Save(IConfigDoc&) override { m_calls.log << QStringLiteral("relays.Save"); }
    void Startup(THeartBeat&) override { m_calls.log << QStringLiteral("relays.Startup"); }
    void SongChange(const SongInfoPtr& song) override
    {
        // Records the "mmss" field; a duration of 225000 ms, that is 225 s, should read "3:45".
        m_calls.songs << "relays " + song->GetValue(QStringLiteral("mmss"));
    }
    TRelayList& Relays() override { return m_relays; }
    IPluginList& RelayKinds() override { return m_kinds; }

private:
    CoreCalls& m_calls;
    TRelayList m_relays;
    TPluginList m_kinds{QString(), QStringLiteral("qor_relay_*")};
};

class SendrixCoreTest : public ::testing::Test
{
protected:
    // All tests share one suite root, so the settings, the moved-aside settings and the log are
    // removed first; otherwise a previous test's file would be loaded.
    SendrixCoreTest()
    {
        for (const char* name : {"sendrix.xml", "sendrix.xml.bad", "sendrix.log"})
            QFile::remove(test::suiteRoot() + QLatin1Char('/') + QLatin1String(name));
    }

    SendrixShell::SidesFactory recordingSides()
    {
        return [this] {
            SendrixSides sides;
            auto capture = std::make_unique<RecordingCapture>(m_calls);
            m_capture = capture.get();
            sides.capture = std::move(capture);
            sides.encoders = std::make_unique<RecordingEncoders>(m_calls);
            sides.relays = std::make_unique<RecordingRelays>(m_calls);
            return sides;
        };
    }

    // Reads the log file anew on each call, so a later call also sees the lines appended since the
    // previous one.
    QByteArray logText() const { return readWholeFile(m_files.log); }

    CoreCalls m_calls;
    RecordingCapture* m_capture = nullptr;
    // The heart beat sleeps once on the test's clock, which moves it, then
    // hands its first batch to the loop the tests never run and waits: only
    // once it has, the clock moves when a test moves it and at no other time.
    void startUp(SendrixShell& shell)
    {
        const std::size_t before = m_loop.pendingCount();
        shell.StartUp();
        // Polls up to 20000 times 1 ms, about 20 s, for the heart beat thread to queue its first
        // batch; since the loop never runs, the count can only grow.
        for (int i = 0; i < 20000 && m_loop.pendingCount() == before; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // An ASSERT in a helper ends only the helper, and the calling test goes on after the
        // failure is recorded.
        ASSERT_GT(m_loop.pendingCount(), before) << "the heart beat handed over no batch";
    }

    // The log timestamps checked below follow from this start time plus the one second of the
    // heart beat's first sleep.
    ManualClock m_clock{QDateTime(QDate(2026, 12, 14), QTime(10, 0))};
    ManualMainLoop m_loop;
    // Points the settings, log and other files into the same suite root that the constructor
    // cleans.
    SendrixFiles m_files = SendrixFiles::inFolder(test::suiteRoot());
};

TEST_F(SendrixCoreTest, FreshSuiteRootStartAndExitWritesTheSettingsAndTheLog)
{
    {
        // An empty factory gives a shell with no sides, which must still start, save and log.
        SendrixShell shell(m_clock, m_loop, m_files, {});
        startUp(shell);
        EXPECT_FALSE(shell.core().Active());
        EXPECT_TRUE(shell.startupNotice().isEmpty());
        shell.ShutDown();
        EXPECT_TRUE(shell.isShutDown());
        // A second ShutDown after isShutDown must be accepted; the log below holds a single
        // "Shutting down..." line.
        shell.ShutDown();
    }
    // The shell's scope has closed, so the settings have been written before they are read here.
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(QFile::encodeName(m_files.config).constData()));
    const pugi::xml_node root = doc.document_element();
    EXPECT_STREQ(root.name(), "CONFIG");
    EXPECT_STREQ(root.attribute("application").value(), "Qor");
    EXPECT_TRUE(root.attribute("version"));
    // The version attribute is present but empty.
    EXPECT_STREQ(root.attribute("version").value(), "");
    EXPECT_STREQ(root.child("Qor").child("AutoStart").text().get(), "0");
    // Boolean settings are stored as "0" for off and "-1" for on.
    EXPECT_STREQ(root.child("Qor").child("Log").child("LogToFile").text().get(), "-1");
    EXPECT_STREQ(root.child("Qor").child("Log").child("MaxSize").text().get(), "5000");
    EXPECT_STREQ(root.child("GUI").child("EncodersVisible").text().get(), "0");
    EXPECT_STREQ(root.child("GUI").child("RelaysVisible").text().get(), "0");

    // Every log line ends in CR LF, and the header is followed by a line holding a single blank.
    EXPECT_EQ(logText(), QByteArray("Kelvo v2.6.0\r\n"
                                    "Log file created on 2026-12-14 10:00:00 \r\n"
                                    " \r\n"
                                    "2026-12-14 10:00:00> Sendrix initialized.\r\n"
                                    // after the heart beat's first sleep
                                    "2026-12-14 10:00:01> Shutting down...\r\n"));
}

TEST_F(SendrixCoreTest, SongChangeRoadGivesTheDerivedFieldsAndTheLogLine)
{
    SendrixShell shell(m_clock, m_loop, m_files, recordingSides());
    startUp(shell);
    // The text is percent-encoded: "%20" becomes a space and "%2F" a slash, and duration 225000 ms
    // gives "3:45".
    shell.SongChange(
        QStringLiteral("&artist=Any%20Band&title=Rain&album=Music&duration=225000&filename=n%2Fa"));
    EXPECT_EQ(m_calls.songs, (QStringList{"encoders Any Band - Rain", "relays 3:45"}));
    EXPECT_TRUE(logText().endsWith("> Song change: Any Band - Rain (3:45)\r\n"));

    // A text without artist, title or duration still goes all the way.
    m_clock.advance(SongChangeGate::kDefaultIntervalSeconds * 1000);
    shell.SongChange(QStringLiteral("&album=X"));
    EXPECT_EQ(m_calls.songs.size(), 4);
    // Missing fields leave an empty name and "-0:00" for the missing duration.
    EXPECT_TRUE(logText().endsWith("> Song change:  (-0:00)\r\n"));
    // A null song reaches neither side, so the count stays at 4.
    shell.core().SongChange(nullptr);
    EXPECT_EQ(m_calls.songs.size(), 4);
}

// A studio announcing songs many times a second would restart the streams
// faster than they can carry audio: the encoders get the latest title at
// most once an interval, and the log hears of the run once.
TEST_F(SendrixCoreTest, SongChangesFasterThanTheIntervalAreFoldedIntoTheLatest)
{
    SendrixShell shell(m_clock, m_loop, m_files, recordingSides());
    startUp(shell);
    const auto encoderSongs = [this] { return m_calls.songs.filter(QStringLiteral("encoders")); };
    // When each song reached the encoders, by the clock.
    std::vector<std::int64_t> passedAt;
    // Sends calls changes apartMs apart and ticks the gate whenever the clock has just crossed a
    // 250 ms boundary, as a 250 ms timer would; noteIfPassed records the clock whenever a step
    // added a song entry.
    const auto flood = [&](int calls, int apartMs) {
        for (int i = 0; i < calls; ++i) {
            const auto noteIfPassed = [&](const auto& step) {
                const qsizetype before = m_calls.songs.size();
                step();
                if (m_calls.songs.size() != before)
                    passedAt.push_back(m_clock.nowMs());
            };
            noteIfPassed(
                [&] { shell.SongChange(QStringLiteral("&artist=Flood&title=%1").arg(i)); });
            m_clock.advance(apartMs);
            // With apartMs 1 this holds only at multiples of 250; with apartMs 1000 any remainder
            // from 0 to 249 is below 1000, so every step ticks.
            if (m_clock.nowMs() % 250 < apartMs)
                noteIfPassed([&] { shell.core().SongChangeTick(); });
        }
    };
    const std::int64_t start = m_clock.nowMs();
    // With the default 5 s interval the first change passes at once, and the held latest passes at
    // the ticks near 5 s and 10 s, which makes three.
    flood(12000, 1); // 12 s at a thousand a second
    const QStringList during = encoderSongs();
    ASSERT_EQ(during.size(), 3) << during.join('\n').toStdString();
    EXPECT_EQ(during.first(), QStringLiteral("encoders Flood - 0"));
    for (std::size_t i = 1; i < passedAt.size(); ++i)
        EXPECT_GE(passedAt[i] - passedAt[i - 1], 5000);
    // The last pass falls at the latest on the tick at 10250 ms after the start.
    EXPECT_LE(passedAt.back() - start, 10250);

    // The latest of the run follows once its interval is over, and nothing after it.
    for (int i = 0; i < 40; ++i) {
        m_clock.advance(250);
        shell.core().SongChangeTick();
    }
    EXPECT_EQ(encoderSongs().size(), 4);
    EXPECT_EQ(encoderSongs().last(), QStringLiteral("encoders Flood - 11999"));
    EXPECT_EQ(shell.core().CurrentSong()->GetValue(QStringLiteral("title")), "11999");
    // Relays receive the same four changes as the encoders.
    EXPECT_EQ(m_calls.songs.filter(QStringLiteral("relays")).size(), 4);
    const QByteArray log = logText();
    EXPECT_EQ(log.count("> Song change: Flood - "), 4);
    // The warning is logged once per run of fast changes, not once per folded change.
    EXPECT_EQ(log.count("> Song changes come faster than one every 5 s"), 1);

    // After a quiet interval a change passes at once; a second run is told again.
    flood(3, 1000);
    EXPECT_EQ(encoderSongs().size(), 5);
    EXPECT_EQ(logText().count("> Song changes come faster than one every 5 s"), 2);
}

TEST_F(SendrixCoreTest, TheSongChangeIntervalIsASettingAndZeroPassesEveryChange)
{
    struct Case
    {
        const char* stored;
        int passed; // of ten changes 100 ms apart
        const char* saved;
    };
    // Ten changes 100 ms apart span 1 s: an empty setting uses 5 s and passes only the first; 0
    // and a negative value pass all ten and are saved as 0; a value too large is saved as 3600 and
    // also passes only the first.
    const Case cases[] = {
        {"", 1, "5"}, {"0", 10, "0"}, {"-3", 10, "0"}, {"99999999999", 1, "3600"}};
    for (const Case& c : cases) {
        QFile::remove(m_files.config);
        const QByteArray value = c.stored;
        // Each case writes its own settings file before the shell is built; closing the shell's
        // scope saves it again for the check below.
        writeFileAtomically(m_files.config, value.isEmpty()
                                                ? QByteArray("<CONFIG/>")
                                                : "<CONFIG><Qor><SongChangeInterval>" + value +
                                                      "</SongChangeInterval></Qor></CONFIG>");
        // m_calls is shared by all the cases, so each case clears the count left by the previous
        // one.
        m_calls.songs.clear();
        {
            SendrixShell shell(m_clock, m_loop, m_files, recordingSides());
            startUp(shell);
            for (int i = 0; i < 10; ++i) {
                shell.SongChange(QStringLiteral("&title=%1").arg(i));
                m_clock.advance(100);
                shell.core().SongChangeTick();
            }
            EXPECT_EQ(m_calls.songs.filter(QStringLiteral("encoders")).size(), c.passed)
                << c.stored;
        }
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_file(QFile::encodeName(m_files.config).constData()));
        EXPECT_STREQ(doc.document_element().child("Qor").child("SongChangeInterval").text().get(),
                     c.saved)
            << c.stored;
    }
}

TEST_F(SendrixCoreTest, LoadAndSaveOrderOfTheParts)
{
    SendrixShell shell(m_clock, m_loop, m_files, recordingSides());
    startUp(shell);
    // Parts load as encoders, relays, capture and then start as encoders and relays, while the
    // save below goes capture, encoders, relays.
    EXPECT_EQ(m_calls.log, (QStringList{"encoders.Load", "relays.Load", "capture.Load -",
                                        "encoders.Startup", "relays.Startup"}));
    m_calls.log.clear();
    shell.SaveSettings();
    EXPECT_EQ(m_calls.log, (QStringList{"capture.Save", "encoders.Save", "relays.Save"}));
}

TEST_F(SendrixCoreTest, StartStopAndStateEvents)
{
    SendrixShell shell(m_clock, m_loop, m_files, recordingSides());
    startUp(shell);
    TSendrix& core = shell.core();
    int events = 0;
    core.OnStateChange = [&] { ++events; };
    m_calls.log.clear();

    core.SetActive(true);
    // A second SetActive(true) while already active changes nothing: one state event and one
    // capture start.
    core.SetActive(true);
    EXPECT_TRUE(core.Active());
    EXPECT_EQ(events, 1);
    // The block size is set before the capture starts.
    EXPECT_EQ(m_calls.log, (QStringList{"block 17640", "capture.Start"}));

    core.Start(); // a direct start restarts the capture
    // The restart raises the event count from 1 to 3.
    EXPECT_EQ(events, 3);

    m_capture->deliver(QByteArray("abcd"));
    // An empty block appends nothing.
    m_capture->deliver(QByteArray());
    m_calls.failNextBlock = true;
    // The failing block is lost and its error logged, but "ef" after it still reaches the
    // encoders.
    m_capture->deliver(QByteArray("lost"));
    m_capture->deliver(QByteArray("ef"));
    EXPECT_EQ(m_calls.fed, QByteArray("abcdef"));
    EXPECT_TRUE(logText().contains("> SoundDataEvent error: encoder choked\r\n"));

    shell.ShutDown(); // stops the capture, once
    EXPECT_EQ(events, 4);
    // One Stop comes from the restart by Start and one from ShutDown.
    EXPECT_EQ(m_calls.log.count(QStringLiteral("capture.Stop")), 2);
}

TEST_F(SendrixCoreTest, BroadcastingWithoutACaptureIsRefusedWithAMessage)
{
    SendrixShell shell(m_clock, m_loop, m_files, {});
    startUp(shell);
    // Without a capture side, SetActive throws Error and the core stays inactive.
    EXPECT_THROW(shell.core().SetActive(true), Error);
    EXPECT_FALSE(shell.core().Active());
}

TEST_F(SendrixCoreTest, AutoStartRunsAtStartUpAndAFailureIsReported)
{
    // AutoStart "-1" means on.
    writeFileAtomically(m_files.config, "<CONFIG><Qor><AutoStart>-1</AutoStart></Qor></CONFIG>");
    {
        SendrixShell shell(m_clock, m_loop, m_files, recordingSides());
        startUp(shell);
        EXPECT_TRUE(shell.core().Active());
    }
    SendrixShell bare(m_clock, m_loop, m_files, {});
    startUp(bare);
    EXPECT_FALSE(bare.core().Active());
    // A failed automatic start does not throw; it is reported through the startup notice.
    EXPECT_TRUE(bare.startupNotice().contains(QStringLiteral("sound capture")));
}

// A file cut short, and one nested far deeper than settings ever are (it
// would hold up every save): both are moved aside and the defaults used.
TEST_F(SendrixCoreTest, UnreadableSettingsAreMovedAsideAndReported)
{
    const QByteArray deep = "<CONFIG>" + QByteArray("<a>").repeated(300000) +
                            QByteArray("</a>").repeated(300000) + "</CONFIG>";
    // The moved-aside copy is removed before each run, so what is read back comes from this run.
    for (const QByteArray& unreadable : {QByteArray("<CONFIG><Qor>half a file"), deep}) {
        QFile::remove(m_files.config);
        QFile::remove(m_files.config + QStringLiteral(".bad"));
        writeFileAtomically(m_files.config, unreadable);
        SendrixShell shell(m_clock, m_loop, m_files, {});
        startUp(shell);
        EXPECT_TRUE(shell.startupNotice().contains(QStringLiteral("sendrix.xml.bad")));
        // The unreadable file is moved aside byte for byte.
        EXPECT_EQ(readWholeFile(m_files.config + QStringLiteral(".bad")), unreadable);
        shell.ShutDown();
        EXPECT_TRUE(readWholeFile(m_files.config).contains("application=\"Qor\""));
        // The rewritten file holds only defaults, under 1000 bytes, so none of the deep nesting
        // was kept.
        EXPECT_LT(readWholeFile(m_files.config).size(), 1000);
        EXPECT_TRUE(logText().contains("cannot be read"));
    }
}

TEST_F(SendrixCoreTest, SettingsOfPartsNotBuiltYetSurviveARun)
{
    writeFileAtomically(m_files.config,
                        "<CONFIG><Qor><Encoders><E1>keep</E1></Encoders></Qor>"
                        "<GUI><EncodersVisible>-1</EncodersVisible></GUI></CONFIG>");
    {
        // With no sides built, their stored sections must be written back unchanged.
        SendrixShell shell(m_clock, m_loop, m_files, {});
        startUp(shell);
    }
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(QFile::encodeName(m_files.config).constData()));
    EXPECT_STREQ(doc.document_element().child("Qor").child("Encoders").child("E1").text().get(),
                 "keep");
    EXPECT_STREQ(doc.document_element().child("GUI").child("EncodersVisible").text().get(), "-1");
}

TEST_F(SendrixCoreTest, ConnectedClientsAreCounted)
{
    // Counting clients needs no StartUp.
    SendrixShell shell(m_clock, m_loop, m_files, {});
    int changes = 0;
    shell.OnClientsChanged = [&] { ++changes; };
    shell.ClientConnected();
    shell.ClientConnected();
    shell.ClientDisconnected();
    EXPECT_EQ(shell.ConnectedClients(), 1);
    // Every connect and every disconnect raises the event, so there are three events for a net
    // count of one.
    EXPECT_EQ(changes, 3);
}

} // namespace
} // namespace kelvo
