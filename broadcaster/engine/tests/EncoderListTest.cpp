/*
 * Tests TEncoderList and its encoders through RecordingEncoder. The tests read its fields for the
 * blocks, songs and scripts it received, and set them to make it fail. The fixture runs the list
 * on a manual clock and main loop, keeps a pointer to the capture source the list creates, and
 * collects failures and warnings in log. The tests cover how pipeline blocks are cut and passed
 * on, how song and script notices reach encoders, and how status text follows the streamer. They
 * also cover how the list saves and reloads its configuration entries, including entries it cannot
 * create or whose settings are refused, both in and out of edit mode.
 */
#include "broadcaster/engine/TEncoderList.h"
#include "broadcaster/engine/encoder/TEncoder.h"
#include "broadcaster/engine/encoder/tests/RecordingEncoder.h"
#include "broadcaster/model/TSongInfo.h"
#include "broadcaster/plugins/TBasePlugin.h"
#include "broadcaster/plugins/TPluginList.h"
#include "broadcaster/shell/settings/TConfigDoc_XML.h"
#include "broadcaster/streaming/sources/NullStreamer.h"
#include "platform/capture/ManualSource.h"
#include "platform/core/MainLoop.h"
#include "testsupport/TestEnvironment.h"

#include <QDir>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

using test::RecordingEncoder;

// A streamer whose state and error a test sets.
class StateStreamer final : public Streamer
{
public:
    using Streamer::Streamer;
    // A virtual call in a destructor resolves to this class's own override, here the empty
    // Disconnect.
    ~StateStreamer() override { Disconnect(); }
    void Connect() override {}
    void Disconnect() override {}
    void SendData(const char*, std::int64_t) override {}
    // Also sets the bytes sent to 2048, the figure shown in the "streamed 2048 bytes" status.
    void set(std::uint8_t state, const QString& error = {})
    {
        m_state = state;
        m_lastError = error;
        m_bytesSent = 2048;
    }
};

// Byte i is i * 7 + seed modulo 256, so blocks made with different seeds show up as misordered or
// lost when compared.
QByteArray pattern(int size, int seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + seed) & 0xff);
    return bytes;
}

class EncoderListTest : public testing::Test
{
protected:
    // The second argument builds the list's own capture source: ownership goes to the list, and a
    // raw pointer is kept in source so a test can push data into it.
    EncoderListTest()
        : list(
              loop,
              [this](int) {
                  auto made = std::make_unique<ManualSource>();
                  source = made.get();
                  return made;
              },
              [](const QString&) {})
    {
        // Encoders are looked up by PluginGUID in this plugin list, so the recording encoder's
        // plugin is added by hand.
        auto plugins = std::make_shared<TPluginList>(QDir::tempPath(), QStringLiteral("none_*"));
        plugins->Add(std::make_shared<TBasePlugin>(&test::recordingEncoderInfo));
        list.SetPlugins(plugins);
        // Failures and warnings; the notices of starts and stops are left out.
        list.SetLogger([this](const QString& text, const QString& from, int level) {
            // Each entry reads "level from: text", for example "0 Encoder1: encoder broke".
            if (level < 2)
                log << QStringLiteral("%1 %2: %3").arg(level).arg(from, text);
        });
    }

    std::shared_ptr<RecordingEncoder> add(bool active)
    {
        // Every encoder shares the fixture's clock, so advancing it moves all their elapsed times.
        auto encoder = std::make_shared<RecordingEncoder>(clock);
        list.Add(encoder);
        if (active)
            encoder->Start(DefaultPCMFormat);
        return encoder;
    }

    void feed(const QByteArray& block)
    {
        list.PipelineData(reinterpret_cast<const std::uint8_t*>(block.constData()),
                          std::int32_t(block.size()));
    }

    std::shared_ptr<TConfigDoc_XML> document()
    {
        // A configuration document on enc.xml in the suite's root folder.
        return std::make_shared<TConfigDoc_XML>(test::suiteRoot() + QStringLiteral("/enc.xml"));
    }

    ManualClock clock;
    ManualMainLoop loop;
    ManualSource* source = nullptr;
    QStringList log;
    // Declared last, so the clock, loop, source pointer and log it uses are built before it and
    // destroyed after it.
    TEncoderList list;
};

TEST_F(EncoderListTest, OddBlocksReachActiveEncodersAsWholeFramesInOrder)
{
    const auto first = add(true);
    const auto idle = add(false);
    const auto second = add(true);
    // 8820 bytes is 50 ms of default audio. Of the 17644 bytes fed, a gives 8820 with 1 byte left
    // over; that byte plus 8819 bytes of b give 8820 with 1 left over; that byte plus c give 4.
    const QByteArray a = pattern(8821, 1), b = pattern(8820, 2), c = pattern(3, 3);
    feed(a);
    feed(b);
    feed(c);

    for (const auto& encoder : {first, second}) {
        EXPECT_EQ(encoder->blockSizes, (QList<std::int32_t>{8820, 8820, 4}));
        // Both active encoders see every fed byte, joined in the order it was fed.
        EXPECT_EQ(encoder->received, (a + b + c).left(8820 * 2 + 4));
    }
    EXPECT_TRUE(idle->received.isEmpty());
}

TEST_F(EncoderListTest, LevelMeterIsFedWithoutEncoders)
{
    double left = 0, right = 0;
    // -255 is the meter's value before any reading.
    list.VUMeter().GetLevels(left, right);
    EXPECT_EQ(left, -255);
    QByteArray loud(44100, Qt::Uninitialized);
    for (int i = 0; i < loud.size(); i += 4) {
        // The frames alternate between +16384 and -16384, half of full scale, so both channels
        // read about 6 dB down.
        const std::int16_t sample = (i / 4) % 2 ? 16384 : -16384;
        std::memcpy(loud.data() + i, &sample, 2);
        std::memcpy(loud.data() + i + 2, &sample, 2);
    }
    // 44100 bytes is several readings' worth, fed with no encoder in the list.
    feed(loud);
    list.VUMeter().GetLevels(left, right);
    EXPECT_NEAR(left, 6, 0.5);
    EXPECT_NEAR(right, 6, 0.5);
}

// A song told before an encoder starts (a Sendrix the bus has just started
// hears the studio's song before its encoders start) is the one its stream
// begins with; scripts are of their moment and are not kept.
TEST_F(EncoderListTest, AnIdleEncoderStartsWithTheLatestSongButGetsNoScripts)
{
    const auto active = add(true);
    const auto idle = add(false);
    TSongInfo song(1, QStringLiteral("n/a"));
    for (const char* title : {"Blue", "Green"}) {
        song.SetValue(QStringLiteral("title"), QLatin1String(title));
        // Each title is told to the list in turn, and the active encoder hears both.
        list.SongChange(song);
    }
    list.WriteScript(QStringLiteral("CAPTION"), QStringLiteral("hello"));
    EXPECT_EQ(active->songs, QStringList({QStringLiteral("Blue"), QStringLiteral("Green")}));
    EXPECT_EQ(active->scripts, QStringList{QStringLiteral("CAPTION=hello")});
    EXPECT_TRUE(idle->songs.isEmpty());
    EXPECT_TRUE(idle->scripts.isEmpty());

    // At start the encoder gets only the latest song, not the earlier script.
    idle->Start(DefaultPCMFormat);
    EXPECT_EQ(idle->songs, QStringList{QStringLiteral("Green")});
    EXPECT_TRUE(idle->scripts.isEmpty());
    // Started again after a stop, it begins with the song on air too.
    idle->Stop();
    idle->Start(DefaultPCMFormat);
    EXPECT_EQ(idle->songs, QStringList({QStringLiteral("Green"), QStringLiteral("Green")}));
    // A start of a running encoder is no new stream.
    active->Start(DefaultPCMFormat);
    EXPECT_EQ(active->songs.size(), 2);
}

TEST_F(EncoderListTest, AFailingEncoderIsLoggedAndTheOthersGoOn)
{
    // Encoders are named by their position counted from 1, so broken is Encoder1.
    const auto broken = add(true);
    const auto good = add(true);
    broken->failEncode = true;
    feed(pattern(400, 0));
    EXPECT_EQ(good->received.size(), 400);
    EXPECT_EQ(broken->BytesEncoded(), 0);
    EXPECT_EQ(good->BytesEncoded(), 400);
    // One level-0 entry is logged; good still gets all 400 bytes while broken counts none.
    EXPECT_EQ(log, QStringList{QStringLiteral("0 Encoder1: encoder broke")});
}

TEST_F(EncoderListTest, AnEncoderFailingASongOrScriptIsLoggedAndTheOthersStillGetIt)
{
    const auto broken = add(true);
    const auto good = add(true);
    // failSongs makes the script fail as well, so both are logged for Encoder1 while good receives
    // both.
    broken->failSongs = true;
    TSongInfo song(1, QStringLiteral("n/a"));
    song.SetValue(QStringLiteral("title"), QStringLiteral("Blue"));
    EXPECT_NO_THROW(list.SongChange(song));
    EXPECT_NO_THROW(list.WriteScript(QStringLiteral("CAPTION"), QStringLiteral("hello")));
    EXPECT_EQ(good->songs, QStringList{QStringLiteral("Blue")});
    EXPECT_EQ(good->scripts, QStringList{QStringLiteral("CAPTION=hello")});
    EXPECT_EQ(log, QStringList({QStringLiteral("0 Encoder1: song broke"),
                                QStringLiteral("0 Encoder1: script broke")}));
}

TEST_F(EncoderListTest, StartOnAnActiveEncoderRestartsItsCountsOnly)
{
    const auto encoder = add(true);
    // 400 bytes are fed and 5 s pass on the clock before the second Start.
    feed(pattern(400, 0));
    clock.advance(5000);
    // The encoder is already active, so starts stays 1 but the byte count and elapsed time go back
    // to 0.
    encoder->Start(DefaultPCMFormat);
    EXPECT_EQ(encoder->starts, 1);
    EXPECT_EQ(encoder->BytesEncoded(), 0);
    EXPECT_EQ(encoder->GetStatus(), QStringLiteral("Encoding"));
    EXPECT_EQ(encoder->GetStatusText(), QStringLiteral("Encoded (0:00:00) & streaming."));

    encoder->failStart = true;
    encoder->Stop();
    // A failed start throws Error and leaves the encoder inactive.
    EXPECT_THROW(encoder->Start(DefaultPCMFormat), Error);
    EXPECT_FALSE(encoder->IsActive());
}

TEST_F(EncoderListTest, StatusFollowsTheStreamerAndErrors)
{
    struct Case
    {
        bool start;
        std::uint8_t state;
        QString streamerError;
        QString converterError;
        const char* caption;
        const char* text;
    };
    // Streamer states 0 to 3 read as Disconnected, Connecting, Logging in and Encoding; a streamer
    // error takes precedence over the state, and a converter error over a streamer error.
    const Case cases[] = {
        {false, 3, {}, {}, "Idle", "Encoder not started"},
        {true, 3, {}, {}, "Encoding", "Encoded (0:01:05), streamed 2048 bytes (0:01:05)"},
        {true, 1, {}, {}, "Connecting", "Streamer is connecting to server"},
        {true, 2, {}, {}, "Logging in", "Streamer trying to log into server"},
        {true, 0, {}, {}, "Disconnected", "Streamer was disconnected"},
        {true, 1, QStringLiteral("Login refused"), {}, "Error", "Login refused"},
        {true, 3, QStringLiteral("x"), QStringLiteral("Unable to open converter (Err: y)"), "Error",
         "Unable to open converter (Err: y)"},
    };
    for (const Case& c : cases) {
        // Each case uses a fresh encoder; without a streamer it reads "Encoder stopped".
        RecordingEncoder encoder(clock);
        EXPECT_EQ(encoder.GetStatusText(), QStringLiteral("Encoder stopped"));
        auto streamer = std::make_unique<StateStreamer>(clock);
        // s still points to the streamer after the move, because the encoder now owns it and lives
        // through the whole case.
        StateStreamer& s = *streamer;
        encoder.setStreamer(std::move(streamer));
        encoder.converter().setLastError(c.converterError);
        if (c.start)
            encoder.Start(DefaultPCMFormat);
        s.set(c.state, c.streamerError);
        // 65 s shows as 0:01:05 in both elapsed times.
        clock.advance(65000);
        EXPECT_EQ(encoder.GetStatus(), QLatin1String(c.caption)) << c.text;
        EXPECT_EQ(encoder.GetStatusText(), QLatin1String(c.text));
    }

    RecordingEncoder archiving(clock);
    // A NullStreamer that has already sent 4 bytes; the status says archiving and shows that
    // count.
    auto null = std::make_unique<NullStreamer>(clock);
    null->Connect();
    null->SendData("abcd", 4);
    archiving.setStreamer(std::move(null));
    archiving.Start(DefaultPCMFormat);
    clock.advance(2000);
    EXPECT_EQ(archiving.GetStatus(), QStringLiteral("Encoding"));
    EXPECT_EQ(archiving.GetStatusText(),
              QStringLiteral("Encoded (0:00:02) & archiving (4 bytes)."));
}

TEST_F(EncoderListTest, RemovingRenumbersAndDestroyingStopsEveryEncoder)
{
    const auto a = add(true);
    const auto b = add(true);
    const auto c = add(true);
    // Removing b moves c to index 1, and the log names it Encoder2.
    list.Remove(b);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.GetItem(1), c);
    a->failEncode = true;
    c->failEncode = true;
    feed(pattern(4, 0));
    EXPECT_EQ(log, (QStringList{QStringLiteral("0 Encoder1: encoder broke"),
                                QStringLiteral("0 Encoder2: encoder broke")}));
    // An index past the end throws Error.
    EXPECT_THROW(list.GetItem(2), Error);
    // Clear stops the encoders still in the list.
    list.Clear();
    EXPECT_FALSE(a->IsActive());
    EXPECT_FALSE(c->IsActive());
    EXPECT_TRUE(b->IsActive()) << "a removed encoder is no longer the list's";
}

TEST_F(EncoderListTest, SaveAndLoadOutsideEditMode)
{
    const auto doc = document();
    const ConfigDocPtr section = doc->GetSection(QStringLiteral("Encoders"));
    // Save rewrites the whole section, so this key is gone afterwards.
    section->WriteString(QStringLiteral("Stale"), QStringLiteral("gone after a save"));
    add(false)->Load(*section->GetSection(QStringLiteral("none")));
    add(false);
    list.Save(*section);
    EXPECT_EQ(section->ReadInteger(QStringLiteral("Count"), -1), 2);
    EXPECT_EQ(section->ReadString(QStringLiteral("Stale"), QStringLiteral("-")),
              QStringLiteral("-"));
    const ConfigDocPtr first = section->GetSection(QStringLiteral("Encoder0"));
    EXPECT_EQ(first->ReadString(QStringLiteral("PluginGUID"), {}),
              QLatin1String(RecordingEncoder::kInfo.GUID));
    // Outside edit mode, InstanceID is written as 0.
    EXPECT_EQ(first->ReadInteger(QStringLiteral("InstanceID"), -1), 0);
    EXPECT_EQ(first->ReadString(QStringLiteral("Format"), {}), QStringLiteral("Unkown"));

    list.Clear();
    // Loading the saved section recreates both encoders.
    list.Load(*section);
    EXPECT_EQ(list.Count(), 2);
}

TEST_F(EncoderListTest, EntriesThatCannotBeCreatedAreKeptAndWrittenBack)
{
    const auto doc = document();
    const ConfigDocPtr section = doc->GetSection(QStringLiteral("Encoders"));
    section->WriteInteger(QStringLiteral("Count"), 2);
    const ConfigDocPtr unknown = section->GetSection(QStringLiteral("Encoder0"));
    // No plugin in the list has this GUID.
    unknown->WriteString(QStringLiteral("PluginGUID"), QStringLiteral("{FUTURE-KIND}"));
    unknown->WriteInteger(QStringLiteral("InstanceID"), 0);
    unknown->WriteString(QStringLiteral("Format"), QStringLiteral("Ogg 128 kb/s"));
    unknown->GetSection(QStringLiteral("Server"))
        ->WriteString(QStringLiteral("Host"), QStringLiteral("radio.example"));
    // The entry's whole text, subsection included, kept to compare after each save.
    const QString keptText = unknown->GetSectionText();
    section->GetSection(QStringLiteral("Encoder1"))
        ->WriteString(QStringLiteral("PluginGUID"), QLatin1String(RecordingEncoder::kInfo.GUID));

    list.Load(*section);
    // Only Encoder1 is created, and entry 0 is reported at level 1, a warning.
    EXPECT_EQ(list.Count(), 1);
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].startsWith(
        QStringLiteral("1 Encoders: Encoder entry 0 (plug-in {FUTURE-KIND}) kept unchanged")))
        << log[0].toStdString();

    list.Save(*section);
    EXPECT_EQ(section->ReadInteger(QStringLiteral("Count"), -1), 2);
    // The kept entry is written after the live encoder, so it moves from Encoder0 to Encoder1 with
    // its text unchanged, and Count includes it.
    EXPECT_EQ(section->GetSection(QStringLiteral("Encoder1"))->GetSectionText(), keptText);

    // A second start keeps it again, and so on.
    list.Clear();
    // A second list sharing the same plugins, with an empty third callback, reads the section as
    // the first list wrote it.
    TEncoderList again(loop, [](int) { return std::make_unique<ManualSource>(); }, {});
    again.SetPlugins(list.GetPlugins());
    again.Load(*section);
    again.Save(*section);
    EXPECT_EQ(section->GetSection(QStringLiteral("Encoder1"))->GetSectionText(), keptText);
}

// An entry whose settings its encoder refuses (an unknown server type) keeps
// neither the start nor the other encoders from running: it is a disabled
// row that says why, written back as it was, and runs once it is corrected.
TEST_F(EncoderListTest, AnEntryWhoseSettingsAreRefusedIsADisabledRowKeptAsItWas)
{
    const auto doc = document();
    const ConfigDocPtr section = doc->GetSection(QStringLiteral("Encoders"));
    section->WriteInteger(QStringLiteral("Count"), 2);
    const QString guid = QLatin1String(RecordingEncoder::kInfo.GUID);
    const ConfigDocPtr bad = section->GetSection(QStringLiteral("Encoder0"));
    bad->WriteString(QStringLiteral("PluginGUID"), guid);
    bad->WriteInteger(QStringLiteral("InstanceID"), 0);
    // The recording encoder refuses ServerType 7; its Streamer7 subsection goes along with it.
    bad->WriteInteger(QStringLiteral("ServerType"), 7);
    bad->GetSection(QStringLiteral("Streamer7"))
        ->WriteString(QStringLiteral("host"), QStringLiteral("radio.example"));
    const QString keptText = bad->GetSectionText();
    section->GetSection(QStringLiteral("Encoder1"))
        ->WriteString(QStringLiteral("PluginGUID"), guid);

    ASSERT_NO_THROW(list.Load(*section));
    // The refused entry still takes row 0.
    ASSERT_EQ(list.Count(), 2);
    const IEncoderPtr disabled = list.GetItem(0);
    EXPECT_EQ(disabled->GetStatus(), QStringLiteral("Disabled"));
    EXPECT_EQ(disabled->GetStatusText(),
              QStringLiteral("Settings not loaded: Encoder: Unkown server type"));
    EXPECT_EQ(disabled->GetFormat(), QStringLiteral("Recording"));
    // Logged at level 0, a failure, unlike the level-1 warning for an unknown plugin.
    EXPECT_EQ(log, QStringList{QStringLiteral("0 Encoders: Encoder entry 0 (Recording) disabled, "
                                              "its settings kept as they are: Encoder: Unkown "
                                              "server type")});

    // StartAll leaves the disabled row stopped and starts the other encoder.
    list.StartAll(DefaultPCMFormat);
    EXPECT_FALSE(disabled->IsActive());
    EXPECT_THROW(disabled->Start(DefaultPCMFormat), Error) << "a start by hand says why";
    auto good = std::dynamic_pointer_cast<RecordingEncoder>(list.GetItem(1));
    ASSERT_TRUE(good);
    EXPECT_TRUE(good->IsActive());
    feed(pattern(4096, 1));
    // 4096 bytes are whole frames under 8820 and arrive exactly as fed.
    EXPECT_EQ(good->received, pattern(4096, 1));

    list.Save(*section);
    EXPECT_EQ(section->ReadInteger(QStringLiteral("Count"), -1), 2);
    // The refused settings are written back as they were loaded.
    EXPECT_EQ(section->GetSection(QStringLiteral("Encoder0"))->GetSectionText(), keptText);

    // Refused again: the edited settings are kept with the new reason.
    const auto scratch = document();
    // Saving the disabled row gives back its stored settings.
    disabled->Save(*scratch);
    EXPECT_EQ(scratch->ReadInteger(QStringLiteral("ServerType"), -1), 7);
    scratch->WriteInteger(QStringLiteral("ServerType"), 9);
    // Reload throws for settings that are refused again, but the disabled row stays and now holds
    // ServerType 9, as the next Save shows.
    EXPECT_THROW(list.Reload(disabled, *scratch), Error);
    EXPECT_EQ(list.GetItem(0), disabled);
    list.Save(*section);
    EXPECT_EQ(section->GetSection(QStringLiteral("Encoder0"))
                  ->ReadInteger(QStringLiteral("ServerType"), -1),
              9);
    // Corrected: a working encoder takes the row, under the same identity.
    const std::int32_t id = list.InstanceID(disabled);
    scratch->WriteInteger(QStringLiteral("ServerType"), 1);
    // ServerType 1 is accepted, so Reload puts a new encoder object in row 0 with the same
    // InstanceID, idle until started.
    list.Reload(disabled, *scratch);
    const IEncoderPtr revived = list.GetItem(0);
    EXPECT_NE(revived, disabled);
    EXPECT_EQ(list.FindByInstanceID(id), revived);
    EXPECT_EQ(revived->GetStatus(), QStringLiteral("Idle"));
    revived->Start(DefaultPCMFormat);
    EXPECT_TRUE(revived->IsActive());

    // A new encoder whose settings are refused is not added half-loaded.
    const auto refused = document();
    refused->WriteInteger(QStringLiteral("ServerType"), 7);
    // The throw leaves the list at two rows.
    EXPECT_THROW(list.AddFromPlugin(guid, *refused), Error);
    EXPECT_EQ(list.Count(), 2);
}

// A stored count only bounds the entries that exist; a damaged one beyond any
// station's needs is refused with a report instead of creating entries.
TEST_F(EncoderListTest, StoredCountIsBoundedByTheEntriesThatExist)
{
    struct Case
    {
        std::int64_t count;
        int entries;
        int loaded;
        bool refused;
    };
    // The entries read are the lesser of Count and the entries present, 2 of 3 or 2 of 5; a
    // negative count reads none, and a count over 256 is logged while the two entries present
    // still load.
    for (const Case c : {Case{2, 3, 2, false}, Case{5, 2, 2, false}, Case{100000000, 2, 2, true},
                         Case{-4, 2, 0, false}}) {
        const auto doc = document();
        const ConfigDocPtr section = doc->GetSection(QStringLiteral("Encoders"));
        section->WriteInteger(QStringLiteral("Count"), c.count);
        for (int n = 0; n < c.entries; ++n)
            section->GetSection(QStringLiteral("Encoder%1").arg(n))
                ->WriteString(QStringLiteral("PluginGUID"),
                              QLatin1String(RecordingEncoder::kInfo.GUID));
        // Clear and log.clear reset state between cases that share the fixture.
        list.Clear();
        log.clear();
        list.Load(*section);
        EXPECT_EQ(list.Count(), c.loaded) << c.count;
        const QStringList expectedLog =
            c.refused ? QStringList{QStringLiteral("0 Encoders: Encoder count %1 refused: at most "
                                                   "256 encoders are read")
                                        .arg(c.count)}
                      : QStringList{};
        EXPECT_EQ(log, expectedLog) << c.count;
    }
}

TEST_F(EncoderListTest, EditModeKeepsLiveEncodersByIdentity)
{
    const auto doc = document();
    const ConfigDocPtr plain = doc->GetSection(QStringLiteral("Encoders"));
    const auto a = add(true);
    const auto b = add(true);
    doc->SetEditMode(true);
    const ConfigDocPtr section = doc->GetSection(QStringLiteral("Encoders"));
    // In edit mode, Save writes each live encoder's InstanceID, positive and distinct, which
    // FindByInstanceID maps back to the encoder.
    list.Save(*section);
    const std::int64_t idA = section->GetSection(QStringLiteral("Encoder0"))
                                 ->ReadInteger(QStringLiteral("InstanceID"), 0);
    const std::int64_t idB = section->GetSection(QStringLiteral("Encoder1"))
                                 ->ReadInteger(QStringLiteral("InstanceID"), 0);
    EXPECT_GT(idA, 0);
    EXPECT_NE(idA, idB);
    EXPECT_EQ(list.FindByInstanceID(std::int32_t(idB)), b);

    // Without HasChanged nothing happens to the encoders.
    section->GetSection(QStringLiteral("Encoder0"))
        ->WriteInteger(QStringLiteral("InstanceID"), -idA);
    // Without HasChanged, Load leaves both encoders as they are.
    list.Load(*section);
    EXPECT_EQ(list.Count(), 2);

    section->WriteBool(QStringLiteral("HasChanged"), true);
    section->GetSection(QStringLiteral("Encoder1"))
        ->WriteString(QStringLiteral("Format"), QStringLiteral("Edited"));
    // With HasChanged set, Load clears the flag, keeps b by its InstanceID and applies its edited
    // format; the entry with no matching live encoder leaves a out of the list.
    list.Load(*section);
    EXPECT_FALSE(section->ReadBool(QStringLiteral("HasChanged"), true));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetItem(0), b);
    EXPECT_EQ(b->GetFormat(), QStringLiteral("Edited"));
    EXPECT_TRUE(b->IsActive()) << "the encoders run on through the dialog";
}

TEST_F(EncoderListTest, OwnRecordingTakesOverFromThePipeline)
{
    const auto encoder = add(true);
    const auto doc = document();
    const ConfigDocPtr section = doc->GetSection(QStringLiteral("Encoders"));
    // Record, with a DeviceID under RecordSettings, makes the list capture from its own source.
    section->WriteBool(QStringLiteral("Record"), true);
    section->GetSection(QStringLiteral("RecordSettings"))
        ->WriteInteger(QStringLiteral("DeviceID"), 2);
    list.Load(*section);
    ASSERT_TRUE(list.GetRecording());
    EXPECT_EQ(list.GetRecordDevice(), 2);
    // The device cannot be changed while recording.
    EXPECT_THROW(list.SetRecordDevice(1), Error);

    feed(pattern(400, 0));
    EXPECT_TRUE(encoder->received.isEmpty()) << "the main pipeline is ignored while recording";
    source->push(pattern(8192, 5));
    // Pushed data reaches the encoders only when the loop runs its pending work.
    loop.runPending();
    EXPECT_EQ(encoder->received, pattern(8192, 5));

    list.SetRecording(false);
    feed(pattern(400, 0));
    // With recording off, pipeline blocks reach the encoder again.
    EXPECT_EQ(encoder->received.size(), 8192 + 400);
}

} // namespace
} // namespace kelvo
