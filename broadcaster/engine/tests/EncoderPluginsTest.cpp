/*
 * Checks how the encoder wrapper finds plug-in libraries and packages in a folder, lists them
 * ahead of the four built-in encoder kinds, caches their info in the settings, and rebuilds the
 * stored encoder entries. The fixture gives each case an empty plugins folder and a new settings
 * file, and it wires a manual clock, main loop, HTTP worker, streamer factory, Ogg serial numbers
 * and timers into the encoder services. Each case writes entries under the Qor section first. It
 * then calls start(), which builds the wrapper and loads that section while collecting log lines.
 * Afterwards it checks the plug-in names, the encoders, their status, the log and the saved
 * sections. The last suite tests key naming, version text, TBasePlugin and TPluginList directly.
 */
#include "broadcaster/engine/BuiltinEncoderPlugins.h"
#include "broadcaster/engine/TEncoders_wrapper.h"
#include "broadcaster/engine/encoder/tests/ManualEncoderTimers.h"
#include "broadcaster/engine/encoder/tests/RecordingEncoder.h"
#include "broadcaster/engine/ogg/OggSerialNumbers.h"
#include "broadcaster/engine/ogg/TEncoder_ogg.h"
#include "broadcaster/plugins/PluginFiles.h"
#include "broadcaster/plugins/TBPLPlugin.h"
#include "broadcaster/plugins/TBasePlugin.h"
#include "broadcaster/plugins/TDLLPlugin.h"
#include "broadcaster/plugins/TPluginList.h"
#include "broadcaster/shell/settings/TConfigDoc_XML.h"
#include "broadcaster/streaming/http/HttpWorker.h"
#include "broadcaster/streaming/sources/NullStreamer.h"
#include "broadcaster/streaming/sources/StreamerFactory.h"
#include "platform/capture/ManualSource.h"
#include "platform/core/Error.h"
#include "platform/core/MainLoop.h"
#include "testsupport/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

// The GUID the test library reports. Entries stored with it find that library, and FindByGUID and
// the cached info are checked against it.
constexpr const char* kTestGuid = "{7E57E7C0-0000-4000-8000-00000000000A}";
// The GUIDs of the built-in kinds, compared with GetPluginInfo().GUID of the encoders rebuilt from
// stored entries.
constexpr const char* kMp3Guid = "{BCD4936B-F79E-44CB-8EFA-84A319D3F3A6}";
constexpr const char* kMp3ProGuid = "{87D98916-4E41-4368-A71C-AFF10CA88F91}";
constexpr const char* kWmaGuid = "{A33CB23A-8861-42D8-A7BA-29B66ACD2B3B}";

// Makes streamers without a server, whatever kind is asked for, and keeps
// the kinds asked for and the streamers made (their encoders own them).
class RecordingStreamers final : public IStreamerFactory
{
public:
    // Only the reference is kept, so the clock must outlive this factory and every streamer it
    // makes.
    explicit RecordingStreamers(Clock& clock) : m_clock(clock) {}

    std::unique_ptr<Streamer> Create(StreamerKind kind) override
    {
        // Each kind is recorded before its streamer is made, so kinds lists the requests in call
        // order. The pointers in made stay usable only while the encoders that took ownership are
        // alive.
        kinds.push_back(kind);
        auto streamer = std::make_unique<NullStreamer>(m_clock);
        made.push_back(streamer.get());
        return streamer;
    }

    std::vector<StreamerKind> kinds;
    std::vector<Streamer*> made;

private:
    Clock& m_clock;
};

class EncoderPluginsTest : public testing::Test
{
protected:
    // The cases of one process share the suite root: each starts afresh.
    EncoderPluginsTest() : folder(test::suiteRoot() + QStringLiteral("/plugins"))
    {
        // Removing the folder and then recreating it gives each case an empty folder. Removing the
        // file stops the new document from reading a previous case's entries.
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        QFile::remove(settingsFile());
        settings = std::make_shared<TConfigDoc_XML>(settingsFile());
    }

    static QString settingsFile() { return test::suiteRoot() + QStringLiteral("/s.xml"); }

    void install(const char* built, const QString& name,
                 QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                           QFile::ReadGroup | QFile::ReadOther)
    {
        const QString target = folder + QLatin1Char('/') + name;
        // QFile::copy does not overwrite an existing file, so any earlier copy is removed first.
        QFile::remove(target);
        ASSERT_TRUE(QFile::copy(QString::fromLocal8Bit(built), target));
        // The default mode gives group and others no write bit. The rejection case passes
        // WriteOther to get the library refused.
        QFile::setPermissions(target, mode);
    }

    std::unique_ptr<TEncoders_wrapper> start(IStreamerFactory* factory = nullptr)
    {
        // A null factory falls back to the fixture's streamers. The source maker returns a
        // ManualSource for any index, and the log lambda appends every message to log.
        auto wrapper = std::make_unique<TEncoders_wrapper>(
            folder, builtinEncoderPlugins(services), factory ? *factory : streamers, loop,
            [](int) { return std::make_unique<ManualSource>(); },
            [this](const QString& text) { log << text; });
        // The settings are read here, so a case must write its entries before calling start().
        wrapper->Load(*qor());
        return wrapper;
    }

    // Every call goes to the same settings document, so what a case writes here is what start()
    // loads and what Save() rewrites.
    ConfigDocPtr qor() { return settings->GetSection(QStringLiteral("Qor")); }

    QStringList names(const IPluginList& plugins)
    {
        QStringList result;
        // Keeps the list order, which the cases compare to show that libraries come before the
        // built-ins.
        for (int i = 0; i < plugins.Count(); ++i)
            result << plugins.GetItem(i)->GetName();
        return result;
    }

    QString folder;
    std::shared_ptr<TConfigDoc_XML> settings;
    ManualClock clock;
    ManualMainLoop loop;
    // Members are built in declaration order: http needs loop, streamers needs clock and http, and
    // services needs clock, streamers, serials and timers. Reordering these lines would pass
    // unbuilt objects.
    HttpWorker http{loop};
    StreamerFactory streamers{clock, http};
    // A fixed seed keeps the serial numbers the same from run to run.
    OggSerialNumbers serials{Random(5)};
    test::ManualEncoderTimers timers;
    EncoderServices services{clock, streamers, serials, timers, QString(), test::suiteRoot()};
    QStringList log;
};

TEST_F(EncoderPluginsTest, ALibraryComesBeforeTheBuiltInsAndCreatesStoredEncoders)
{
    // The file name follows the qor_encoder_ pattern. Its key drops the prefix and the extension,
    // which gives the encoder_test section read after Save.
    install(KELVO_TEST_PLUGIN, QStringLiteral("qor_encoder_test.so"));
    const ConfigDocPtr encoders = qor()->GetSection(QStringLiteral("Encoders"));
    encoders->WriteInteger(QStringLiteral("Count"), 1);
    const ConfigDocPtr entry = encoders->GetSection(QStringLiteral("Encoder0"));
    entry->WriteString(QStringLiteral("PluginGUID"), QLatin1String(kTestGuid));
    entry->WriteString(QStringLiteral("Format"), QStringLiteral("Stored format"));

    auto wrapper = start();
    // The library is listed first, followed by the built-ins in this fixed order.
    EXPECT_EQ(names(*wrapper->Plugins()), (QStringList{"Test plug-in", "Ogg (Vorbis)", "mp3PRO",
                                                       "WMA (v9 advanced)", "MP3 (Normal)"}));
    EXPECT_TRUE(log.isEmpty()) << log.join('\n').toStdString();
    ASSERT_EQ(wrapper->Encoders().Count(), 1);
    EXPECT_EQ(wrapper->Encoders().GetItem(0)->GetFormat(), QStringLiteral("Stored format"));

    // Save caches the library's info under Plugins/Encoders/<key>. MustReadInfo false lets the
    // next start use that record. The version 0x0123 is 291, which PluginVersionToStr shows as
    // 1.2.3.
    wrapper->Save(*qor());
    const ConfigDocPtr cached =
        qor()->GetSection("Plugins")->GetSection("Encoders")->GetSection("encoder_test");
    EXPECT_FALSE(cached->ReadBool(QStringLiteral("MustReadInfo"), true));
    EXPECT_EQ(cached->ReadString(QStringLiteral("GUID"), {}), QLatin1String(kTestGuid));
    EXPECT_EQ(cached->ReadInteger(QStringLiteral("Version"), 0), 0x0123);
}

TEST_F(EncoderPluginsTest, ALibraryEncoderStreamsThroughAStreamerTheProgramMakes)
{
    install(KELVO_TEST_PLUGIN, QStringLiteral("qor_encoder_test.so"));
    const ConfigDocPtr encoders = qor()->GetSection(QStringLiteral("Encoders"));
    encoders->WriteInteger(QStringLiteral("Count"), 1);
    encoders->GetSection(QStringLiteral("Encoder0"))
        ->WriteString(QStringLiteral("PluginGUID"), QLatin1String(kTestGuid));
    RecordingStreamers recording(clock);

    auto wrapper = start(&recording);
    // The stored test encoder asks for a Null streamer exactly once, so made[0] is its streamer.
    ASSERT_EQ(recording.kinds, std::vector{StreamerKind::Null});
    TEncoderList& list = wrapper->Encoders();
    list.StartAll(DefaultPCMFormat);
    EXPECT_TRUE(recording.made[0]->IsConnected());
    const QByteArray block(8820, 'x');
    // The first file's test shows a tail of fewer than four bytes being held back. Both sizes here
    // are multiples of four, so all 8824 bytes reach the streamer.
    list.PipelineData(reinterpret_cast<const std::uint8_t*>(block.constData()), 8820);
    list.PipelineData(reinterpret_cast<const std::uint8_t*>(block.constData()), 4);
    EXPECT_EQ(recording.made[0]->bytesSent(), 8824);
    list.StopAll();
    EXPECT_FALSE(recording.made[0]->IsConnected());
}

TEST_F(EncoderPluginsTest, TheOggEncoderTakesTheKindItsSettingsNameFromTheFactory)
{
    RecordingStreamers recording(clock);
    // Same services as the fixture, except that streamers come from the recording factory.
    const EncoderServices own{clock, recording, serials, timers, QString(), test::suiteRoot()};
    // Each pass loads a fresh Ogg encoder. NoServer false asks for Icecast and true asks for Null,
    // recorded in that order.
    for (bool noServer : {false, true}) {
        TEncoder_ogg encoder(own);
        TConfigDoc_XML section{QString()};
        section.WriteBool(QStringLiteral("NoServer"), noServer);
        encoder.Load(section);
    }
    EXPECT_EQ(recording.kinds, (std::vector{StreamerKind::Icecast, StreamerKind::Null}));
}

TEST_F(EncoderPluginsTest, ASecondStartDoesNotLoadALibraryWhoseInfoIsCached)
{
    install(KELVO_TEST_PLUGIN, QStringLiteral("qor_encoder_test.so"));
    // The first start loads the library, and Save stores its info. The second start below then
    // lists it from that record.
    start()->Save(*qor());

    auto wrapper = start();
    auto library = std::dynamic_pointer_cast<TDLLPlugin>(wrapper->Plugins()->GetItem(0));
    ASSERT_TRUE(library);
    // The library is unloaded, yet its name and GUID are already known from the cached record.
    EXPECT_FALSE(library->IsLoaded());
    EXPECT_EQ(library->GetName(), QStringLiteral("Test plug-in"));
    EXPECT_EQ(wrapper->Plugins()->FindByGUID(QLatin1String(kTestGuid)), library);

    // Loaded when an instance is needed, and the instance keeps it loaded.
    PluginInstancePtr instance = library->CreateInstance();
    // Creating an instance loads the library.
    EXPECT_TRUE(library->IsLoaded());
    // Destroying the wrapper must not unload the library while an instance exists, so GetFormat
    // still runs its code afterwards.
    wrapper.reset();
    ASSERT_TRUE(std::dynamic_pointer_cast<IEncoder>(instance));
    EXPECT_EQ(std::dynamic_pointer_cast<IEncoder>(instance)->GetFormat(), QStringLiteral("Test"));
}

TEST_F(EncoderPluginsTest, BrokenAndUntrustedLibrariesAreLoggedAndSkipped)
{
    // Three unusable entries: a library without the info procedure, a copy writable by others, and
    // a directory that matches the name pattern. Only the properly installed copy is listed.
    install(KELVO_BROKEN_PLUGIN, QStringLiteral("qor_encoder_broken.so"));
    install(KELVO_TEST_PLUGIN, QStringLiteral("qor_encoder_open.so"),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther);
    install(KELVO_TEST_PLUGIN, QStringLiteral("qor_encoder_test.so"));
    QDir(folder).mkdir(QStringLiteral("qor_encoder_folder.so"));

    auto wrapper = start();
    EXPECT_EQ(names(*wrapper->Plugins()), (QStringList{"Test plug-in", "Ogg (Vorbis)", "mp3PRO",
                                                       "WMA (v9 advanced)", "MP3 (Normal)"}));
    // The expected messages follow the file names in alphabetical order: broken, folder, open.
    EXPECT_EQ(log, (QStringList{
                       "Plugin: Unable to find plugin info procedure in qor_encoder_broken.so",
                       "Plugin: Unable to load qor_encoder_folder.so: not a regular file",
                       "Plugin: Unable to load qor_encoder_open.so: writable by group or others",
                   }));
}

TEST_F(EncoderPluginsTest, APackageIsLoadedOnlyForAnInstance)
{
    install(KELVO_TEST_PACKAGE, QStringLiteral("qor_encoder_pack.bpl"));
    auto wrapper = start();
    auto package = std::dynamic_pointer_cast<TBPLPlugin>(wrapper->Plugins()->GetItem(0));
    ASSERT_TRUE(package);
    EXPECT_FALSE(package->IsLoaded());
    EXPECT_EQ(package->GetGUID(), QStringLiteral("<none>")) << "unknown until loaded";
    EXPECT_EQ(package->GetKey(), QStringLiteral("encoder_pack"));
    EXPECT_TRUE(std::dynamic_pointer_cast<IEncoder>(package->CreateInstance()));
    EXPECT_EQ(package->GetGUID(), QLatin1String(kTestGuid));

    // A plain library under a .bpl name does not fill PluginProc, so CreateInstance throws an
    // Error with this text.
    install(KELVO_TEST_PLUGIN, QStringLiteral("qor_encoder_nopack.bpl"));
    TBPLPlugin notPackage(folder + QStringLiteral("/qor_encoder_nopack.bpl"));
    try {
        notPackage.CreateInstance();
        // Reached only if no exception was thrown.
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.text(),
                  QStringLiteral(
                      "Plugin: PluginProc was not properly filled by (qor_encoder_nopack.bpl)"));
    }
}

TEST_F(EncoderPluginsTest, EntriesOfPluginsNotInstalledAreKeptAsTheyWere)
{
    const ConfigDocPtr encoders = qor()->GetSection(QStringLiteral("Encoders"));
    encoders->WriteInteger(QStringLiteral("Count"), 1);
    const ConfigDocPtr entry = encoders->GetSection(QStringLiteral("Encoder0"));
    entry->WriteString(QStringLiteral("PluginGUID"), QLatin1String(kTestGuid));
    entry->WriteInteger(QStringLiteral("InstanceID"), 0);
    entry->WriteString(QStringLiteral("Format"), QStringLiteral("WMA 64 kb/s"));
    entry->WriteString(QStringLiteral("Password"), QStringLiteral("hackme"));
    // A snapshot of the entry before loading, compared after a save and reread to show the entry
    // comes back unchanged.
    const QString text = entry->GetSectionText();

    auto wrapper = start();
    // No installed plug-in has this GUID, so no encoder is made and one log line names the entry.
    EXPECT_EQ(wrapper->Encoders().Count(), 0);
    EXPECT_EQ(log, QStringList{
                       QStringLiteral(
                           "Encoders: Encoder entry 0 (plug-in %1) kept unchanged: no such plug-in")
                           .arg(QLatin1String(kTestGuid))});
    wrapper->Save(*qor());
    // Writes the file, so the reread below sees what Save put on disk and not the in-memory
    // document.
    settings->Save();

    TConfigDoc_XML reread(settingsFile());
    const ConfigDocPtr saved =
        reread.GetSection("Qor")->GetSection("Encoders")->GetSection("Encoder0");
    EXPECT_EQ(saved->GetSectionText(), text);
}

TEST_F(EncoderPluginsTest, AStoredWmaEntryBecomesAnEncoderWithItsProfileName)
{
    const ConfigDocPtr encoders = qor()->GetSection(QStringLiteral("Encoders"));
    encoders->WriteInteger(QStringLiteral("Count"), 1);
    const ConfigDocPtr entry = encoders->GetSection(QStringLiteral("Encoder0"));
    entry->WriteString(QStringLiteral("PluginGUID"), QLatin1String(kWmaGuid));
    auto wrapper = start();
    // An entry holding only the WMA GUID still becomes an encoder, and the log is shown if it does
    // not.
    ASSERT_EQ(wrapper->Encoders().Count(), 1) << log.join('\n').toStdString();
    EXPECT_EQ(QLatin1String(wrapper->Encoders().GetItem(0)->GetPluginInfo().GUID),
              QLatin1String(kWmaGuid));
    EXPECT_TRUE(wrapper->Encoders().GetItem(0)->GetFormat().startsWith(QStringLiteral("WMA9: ")))
        << wrapper->Encoders().GetItem(0)->GetFormat().toStdString();
}

TEST_F(EncoderPluginsTest, StoredMp3AndMp3ProEntriesBecomeEncoders)
{
    const ConfigDocPtr encoders = qor()->GetSection(QStringLiteral("Encoders"));
    encoders->WriteInteger(QStringLiteral("Count"), 2);
    const char* guids[] = {kMp3Guid, kMp3ProGuid};
    for (int i = 0; i < 2; ++i) {
        const ConfigDocPtr entry = encoders->GetSection(QStringLiteral("Encoder%1").arg(i));
        entry->WriteString(QStringLiteral("PluginGUID"), QLatin1String(guids[i]));
        // The MP3 kinds accept server type 3. The refusal case below uses 7.
        entry->WriteInteger(QStringLiteral("ServerType"), 3);
    }
    auto wrapper = start();
    ASSERT_EQ(wrapper->Encoders().Count(), 2) << log.join('\n').toStdString();
    EXPECT_EQ(QLatin1String(wrapper->Encoders().GetItem(0)->GetPluginInfo().GUID),
              QLatin1String(kMp3Guid));
    EXPECT_EQ(QLatin1String(wrapper->Encoders().GetItem(1)->GetPluginInfo().GUID),
              QLatin1String(kMp3ProGuid));
    EXPECT_TRUE(wrapper->Encoders().GetItem(0)->GetFormat().startsWith(QStringLiteral("MP3: ")));
}

// Settings the built-in kinds refuse (a server type unknown to the MP3
// encoder, a damaged WMA profile) disable that entry only.
TEST_F(EncoderPluginsTest, EntriesTheirKindRefusesAreDisabledAndTheOthersLoad)
{
    const ConfigDocPtr encoders = qor()->GetSection(QStringLiteral("Encoders"));
    encoders->WriteInteger(QStringLiteral("Count"), 3);
    const ConfigDocPtr mp3 = encoders->GetSection(QStringLiteral("Encoder0"));
    mp3->WriteString(QStringLiteral("PluginGUID"), QLatin1String(kMp3Guid));
    // Server type 7 makes the MP3 kind refuse the entry with "Unkown server type", spelled as the
    // code writes it.
    mp3->WriteInteger(QStringLiteral("ServerType"), 7);
    const ConfigDocPtr wma = encoders->GetSection(QStringLiteral("Encoder1"));
    wma->WriteString(QStringLiteral("PluginGUID"), QLatin1String(kWmaGuid));
    // A profile cut off mid-tag, which the WMA kind refuses.
    wma->GetSection(QStringLiteral("Converter"))
        ->GetSection(QStringLiteral("Profile"))
        ->WriteString(QStringLiteral("Profile"),
                      QStringLiteral("<profile version=\"589824\"><str"));
    const ConfigDocPtr good = encoders->GetSection(QStringLiteral("Encoder2"));
    good->WriteString(QStringLiteral("PluginGUID"), QLatin1String(kMp3Guid));
    good->WriteInteger(QStringLiteral("ServerType"), 3);

    std::unique_ptr<TEncoders_wrapper> wrapper;
    // Loading must not throw. Refused entries stay in the list as Disabled encoders, so the count
    // stays 3 and the indexes match the entries.
    ASSERT_NO_THROW(wrapper = start());
    TEncoderList& list = wrapper->Encoders();
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.GetItem(0)->GetStatus(), QStringLiteral("Disabled"));
    EXPECT_EQ(list.GetItem(0)->GetStatusText(),
              QStringLiteral("Settings not loaded: Encoder: Unkown server type"));
    EXPECT_EQ(list.GetItem(1)->GetStatus(), QStringLiteral("Disabled"));
    EXPECT_FALSE(list.GetItem(1)->GetStatusText().isEmpty());
    EXPECT_EQ(list.GetItem(2)->GetStatus(), QStringLiteral("Idle"));
    // Exactly one log line per disabled entry, naming its index and the plug-in.
    EXPECT_EQ(
        log.filter(QStringLiteral("Encoders: Encoder entry 0 (MP3 (Normal)) disabled")).size(), 1)
        << log.join('\n').toStdString();
    EXPECT_EQ(
        log.filter(QStringLiteral("Encoders: Encoder entry 1 (WMA (v9 advanced)) disabled")).size(),
        1)
        << log.join('\n').toStdString();
}

TEST_F(EncoderPluginsTest, WithoutAPluginsFolderOnlyTheBuiltInsAreListed)
{
    // The constructor created the folder, so it is removed here. The list then holds only the four
    // built-ins and the log stays empty.
    QDir(folder).removeRecursively();
    auto wrapper = start();
    EXPECT_EQ(wrapper->Plugins()->Count(), 4);
    EXPECT_TRUE(log.isEmpty());
}

TEST(PluginRecordTest, KeysVersionsAndCachedInfo)
{
    // The part up to the first underscore (qor_, cfg_) and the last extension are dropped. For
    // example, cfg_relay_shout.cast.so gives relay_shout.cast, which keeps its inner dot.
    const std::pair<const char*, const char*> keys[] = {
        {"/p/qor_encoder_ogg.so", "encoder_ogg"},
        {"/p/qor_encoder_x.bpl", "encoder_x"},
        {"/p/cfg_relay_shout.cast.so", "relay_shout.cast"},
    };
    for (auto [file, key] : keys)
        EXPECT_EQ(PluginKeyFromFileName(QLatin1String(file)), QLatin1String(key));
    // 291 is 0x0123, shown as 1.2.3, and 256 is 0x0100, shown as 1.0.0.
    EXPECT_EQ(PluginVersionToStr(291), QStringLiteral("1.2.3"));
    EXPECT_EQ(PluginVersionToStr(256), QStringLiteral("1.0.0"));

    TBasePlugin builtIn(&test::recordingEncoderInfo);
    using test::RecordingEncoder;
    // A built-in's key is the Base64 of its GUID text with the '=' padding removed.
    EXPECT_EQ(builtIn.GetKey(),
              QString::fromLatin1(QByteArray(test::RecordingEncoder::kInfo.GUID).toBase64())
                  .remove(QLatin1Char('=')));
    EXPECT_FALSE(builtIn.GetKey().contains(QLatin1Char('=')));
    TConfigDoc_XML doc(test::suiteRoot() + QStringLiteral("/p.xml"));
    doc.WriteString(QStringLiteral("Name"), QStringLiteral("Renamed"));
    doc.WriteInteger(QStringLiteral("Priority"), 7);
    // LoadInfo takes the priority from the record, but the built-in keeps its own name.
    builtIn.LoadInfo(doc);
    EXPECT_EQ(builtIn.GetName(), QStringLiteral("Recording"));
    EXPECT_EQ(builtIn.GetPriority(), 7);

    // The program's own maker wins over the record's entry.
    ManualClock ownClock;
    // The maker given here is used in place of any maker in the info record.
    TBasePlugin made(&test::recordingEncoderInfo,
                     [&] { return std::make_shared<RecordingEncoder>(ownClock); });
    EXPECT_TRUE(std::dynamic_pointer_cast<RecordingEncoder>(made.CreateInstance()));

    TPluginList list(QStringLiteral("/nowhere"), QStringLiteral("qor_encoder_*"));
    list.Add(std::make_shared<TDLLPlugin>(QStringLiteral("/nowhere/qor_encoder_a.so")));
    EXPECT_EQ(list.FindByGUID(QStringLiteral("<none>")), list.GetItem(0));
    EXPECT_EQ(list.FindByGUID(QLatin1String(kTestGuid)), nullptr);
}

} // namespace
} // namespace kelvo
