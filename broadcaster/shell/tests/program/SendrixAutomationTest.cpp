/*
 * Tests the automation side of the broadcaster. It covers how command-line switches pick a start
 * mode, how a private session bus starts the registered program for a bare call, how the
 * grace-period setting is read, and how TSendrixCom answers studios over the bus. SendrixComTest
 * builds a shell with a fake encoder side, a main window and the automation object on a private
 * bus. Each test then talks to it through AutomationClient or raw D-Bus messages, and checks the
 * window, the fake's recorded calls, the log and the settings file. Subclasses change the settings
 * file before start-up through prepareSettings and change the parts given to the shell through
 * makeSides: one adds a real relay side polling a local Icecast server, one sets a small log cap.
 */
#include "broadcaster/engine/TEncoderList.h"
#include "broadcaster/shell/automation/TSendrixCom.h"
#include "broadcaster/shell/core/BuiltinRelayPlugins.h"
#include "broadcaster/shell/core/SendrixShell.h"
#include "broadcaster/shell/core/SendrixStartMode.h"
#include "broadcaster/shell/core/TRelays_wrapper.h"
#include "broadcaster/shell/tests/common/ModalSteps.h"
#include "broadcaster/shell/ui/common/SkinButton.h"
#include "broadcaster/shell/ui/mainwindow/TfoKelvoSendrix.h"
#include "broadcaster/shell/ui/statistics/RelaysWindow.h"
#include "broadcaster/shell/ui/statistics/TfoKelvoRelays.h"
#include "broadcaster/shell/ui/statistics/TfrmRelay_Icecast2.h"
#include "broadcaster/streaming/http/HttpWorker.h"
#include "broadcaster/streaming/relays/RelayInstanceIds.h"
#include "broadcaster/streaming/relays/RelayPluginRecords.h"
#include "platform/automation/AutomationClient.h"
#include "platform/capture/ManualSource.h"
#include "platform/core/LineFile.h"
#include "testsupport/ModalClick.h"
#include "testsupport/PrivateSessionBus.h"
#include "testsupport/TestEnvironment.h"
#include "testsupport/peers/IcecastServer.h"
#include "testsupport/peers/Mp3SourceFeed.h"

#include <QApplication>
#include <QComboBox>
#include <QDBusConnectionInterface>
#include <QDBusPendingCall>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <optional>

namespace kelvo {
namespace {

// A song change in its query-style form with percent-encoded values. The duration is in
// milliseconds: 225000 ms is 225 s, which the log shows as 3:45 in the expected line "Any Band -
// Rain (3:45)".
const QString kSong = "&artist=Any%20Band&title=Rain&album=Music&duration=225000&filename=n%2Fa";

// A switch may start with a slash or a dash, in any letter case, and -Embedding picks the same
// mode as /AUTOMATION.
TEST(SendrixStartMode, SwitchesTakeSlashOrDashInAnyCase)
{
    struct Case
    {
        QStringList args;
        SendrixStartMode mode;
    };
    // The last case has no slash or dash, so the word is not taken as a switch and the mode stays
    // StandAlone.
    const Case cases[] = {
        {{"sendrix"}, SendrixStartMode::StandAlone},
        {{"sendrix", "/REGSERVER"}, SendrixStartMode::RegServer},
        {{"sendrix", "-regserver"}, SendrixStartMode::RegServer},
        {{"sendrix", "/UnRegServer"}, SendrixStartMode::UnregServer},
        {{"sendrix", "/AUTOMATION"}, SendrixStartMode::Automation},
        {{"sendrix", "-Embedding"}, SendrixStartMode::Automation},
        {{"sendrix", "REGSERVER"}, SendrixStartMode::StandAlone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sendrixStartMode(c.args), c.mode) << c.args.join(' ').toStdString();
}

// Runs the whole activation path in real processes: register, call once through the bus, let the
// bus start the program, then check the log, the saved settings and the unregistering.
TEST(SendrixActivation, BareSongChangeStartsSendrixWhichLogsItAndEnds)
{
    const QString root = test::suiteRoot() + "/activated";
    QDir().mkpath(root);
    // The bus gets the environment the activated program runs with, so everything that program
    // writes lands under root.
    test::PrivateSessionBus bus(test::activatedProgramEnvironment(root));

    QProcess reg;
    reg.setProcessEnvironment(bus.clientEnvironment());
    // Registering writes the service file into the bus's data home; the exit code must be 0 before
    // anything else is checked.
    reg.start(KELVO_SENDRIX, {"/REGSERVER"});
    ASSERT_TRUE(reg.waitForFinished(20000));
    EXPECT_EQ(reg.exitCode(), 0) << reg.readAllStandardError().toStdString();
    const QString service = bus.dataHome() + "/dbus-1/services/org.kelvo.Sendrix.service";
    ASSERT_TRUE(QFile::exists(service));
    EXPECT_TRUE(QFile(service).open(QIODevice::ReadOnly));
    // The bus starts it on the suite root it was registered from.
    EXPECT_TRUE(linefile::read(service).contains(
        QStringLiteral("Exec=/usr/bin/env KELVO_ROOT=%1 %2 /AUTOMATION").arg(root, KELVO_SENDRIX)))
        << linefile::read(service).join('\n').toStdString();
    // Only the registration ran so far, so no settings file may exist yet; its later appearance
    // shows that the activated run saved at its end.
    EXPECT_FALSE(QFile::exists(root + "/sendrix.xml")) << "registering opens no window";

    QProcess send;
    send.setProcessEnvironment(bus.clientEnvironment());
    // No process owns the name yet, so the bus starts the program from the service file. The
    // argument is typed as a D-Bus string, and the 25 s reply timeout leaves room for that
    // start-up.
    send.start("dbus-send",
               {"--session", "--print-reply", "--reply-timeout=25000", "--dest=org.kelvo.Sendrix",
                "/SendrixCom", "org.kelvo.Sendrix.SendrixCom.SongChange", "string:" + kSong});
    ASSERT_TRUE(send.waitForFinished(30000));
    EXPECT_EQ(send.exitCode(), 0) << send.readAllStandardError().toStdString();

    // A second connection only watches the name, so that the end of the program can be seen as the
    // name going away.
    QDBusConnection watcher = bus.connect("watcher");
    EXPECT_TRUE(test::waitFor([&] {
        return !watcher.interface()->isServiceRegistered("org.kelvo.Sendrix").value();
    })) << "a bare call holds no reference, so Sendrix ends after it";
    EXPECT_TRUE(test::waitFor([&] { return QFile::exists(root + "/sendrix.xml"); }))
        << "settings are saved at the end";
    const QStringList log = linefile::read(root + "/sendrix.log");
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const QString& line) {
        return line.endsWith("> Song change: Any Band - Rain (3:45)");
    })) << log.join('\n').toStdString();

    QProcess unreg;
    unreg.setProcessEnvironment(bus.clientEnvironment());
    // The lower-case dash form unregisters as well, and it must remove the service file that
    // registering wrote.
    unreg.start(KELVO_SENDRIX, {"-unregserver"});
    ASSERT_TRUE(unreg.waitForFinished(20000));
    EXPECT_EQ(unreg.exitCode(), 0);
    EXPECT_FALSE(QFile::exists(service));
}

// Stored values are checked case by case. Unset, negative, non-numeric and 1441 all fall back to
// 10 minutes, while 0 and 3 are kept as they are.
TEST(SendrixGracePeriod, TheSettingIsReadWithinItsRangeAndWrittenBack)
{
    struct Case
    {
        const char* stored; // nullptr: not in the file
        int minutes;
    };
    const Case cases[] = {{nullptr, 10}, {"3", 3},     {"0", 0},
                          {"-5", 10},    {"1441", 10}, {"soon", 10}};
    for (const Case& c : cases) {
        // A fresh document for each case, so no case sees the value the one before left behind.
        TConfigDoc_XML document{QString()};
        const ConfigDocPtr qor = document.GetSection("Qor");
        if (c.stored)
            qor->GetSection("Automation")->WriteString("ClientGraceMinutes", c.stored);
        EXPECT_EQ(TSendrixCom::graceMinutes(*qor), c.minutes) << (c.stored ? c.stored : "unset");
        // The default of -1 would show if nothing had been written. Each case expects the minutes
        // actually used, so graceMinutes replaces a bad or missing value in the section with the
        // one it took.
        EXPECT_EQ(qor->GetSection("Automation")->ReadInteger("ClientGraceMinutes", -1), c.minutes);
    }
}

// What the automation object asks of the encoder side.
struct EncoderCalls
{
    QStringList scripts;
    bool recording = false;
};

// An encoder side that records only script writes and the recording flag; loading, saving,
// start-up, pipeline data and song changes do nothing.
class FakeEncoderSide final : public IEncoderSide
{
public:
    FakeEncoderSide(EncoderCalls& calls, MainLoop& loop)
        : m_calls(calls), m_list(loop, [](int) { return std::make_unique<ManualSource>(); }, {})
    {
    }
    void Load(IConfigDoc&) override {}
    void Save(IConfigDoc&) override {}
    void Startup() override {}
    void PipelineData(const std::uint8_t*, std::int32_t) override {}
    void SongChange(ISongInfo&) override {}
    // Both channels always report the fixed value -255.
    void GetLevels(double& left, double& right) override { left = right = -255; }
    void WriteScript(const QString& key, const QString& value) override
    {
        m_calls.scripts.append(key + QLatin1Char('=') + value);
    }
    // Recording round-trips through EncoderCalls, so a test can set it over the bus and read it
    // back from either end.
    bool GetRecording() const override { return m_calls.recording; }
    void SetRecording(bool on) override { m_calls.recording = on; }
    TEncoderList* EncoderList() override { return &m_list; }

private:
    EncoderCalls& m_calls;
    TEncoderList m_list;
};

// Each test gets a started shell, a shown main window and a started automation object on its own
// private bus, registered under the connection name "sendrix".
class SendrixComTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Runs before StartUp so that the shell reads the file a subclass has just written.
        prepareSettings();
        shell.StartUp();
        window = std::make_unique<TfoKelvoSendrix>(shell, files.guiIni);
        ConfigPageServices pages;
        pages.pluginFolder = test::suiteRoot();
        pages.mainLoop = &loop;
        window->setConfigPages(pages);
        window->show();
        // The automation object reaches the window only through these lambdas. They read the
        // window pointer each time they run, not when they are made.
        com = std::make_unique<TSendrixCom>(
            bus.connect("sendrix"), shell,
            TSendrixCom::Window{[this] { return window->broadcasterVisible(); },
                                [this](bool v) { window->setBroadcasterVisible(v); },
                                [this] { window->configure(); },
                                [this] { return window->encodersWindowVisible(); },
                                [this](bool v) { window->setEncodersWindowVisible(v); },
                                [this] { return window->relaysWindowVisible(); },
                                [this](bool v) { window->setRelaysWindowVisible(v); }});
        // Only after start do the tests call the object from their own connections.
        com->start();
    }

    // The settings file as the program finds it at its start.
    virtual void prepareSettings() {}
    // The parts of the core the test gives it.
    virtual SendrixSides makeSides()
    {
        // Only the encoder side is set here and the relay side stays empty, which
        // RelayMembersFailAsNotAvailable relies on.
        SendrixSides sides;
        sides.encoders = std::make_unique<FakeEncoderSide>(encoderCalls, loop);
        return sides;
    }

    // ok stays false by default, so an Answer that never arrived reads as a failure.
    struct Answer
    {
        bool ok = false;
        QVariantList values;
        QString error;
    };
    // Starts a client call with a callback that fills the optional, then lets the main loop run
    // until it has a value. A timeout gives the default, failed Answer.
    Answer await(const std::function<void(AutomationClient::Done)>& start)
    {
        std::optional<Answer> answer;
        start([&](bool ok, const QVariantList& v, const QString& e) { answer = Answer{ok, v, e}; });
        EXPECT_TRUE(test::waitFor([&] { return answer.has_value(); }));
        return answer.value_or(Answer{});
    }

    // A raw call, with argument types no helper would choose.
    QDBusMessage rawCall(QDBusConnection connection, const QString& interface,
                         const QString& member, const QVariantList& args)
    {
        // The call is asynchronous and waited on, not blocking, so the object served by this same
        // process can answer while the test waits.
        QDBusMessage call = QDBusMessage::createMethodCall(TSendrixCom::kBusName,
                                                           TSendrixCom::kPath, interface, member);
        call.setArguments(args);
        QDBusPendingCall pending = connection.asyncCall(call, 5000);
        EXPECT_TRUE(test::waitFor([&] { return pending.isFinished(); }));
        return pending.reply();
    }

    ManualClock clock;
    QtMainLoop loop{qApp};
    // All files of the shell sit in the suite root, so each test reads its log and settings there.
    SendrixFiles files = SendrixFiles::inFolder(test::suiteRoot());
    test::PrivateSessionBus bus;
    EncoderCalls encoderCalls;
    // makeSides goes through a lambda on this object, so a subclass's override supplies the
    // shell's parts.
    SendrixShell shell{clock, loop, files, [this] { return makeSides(); }};
    std::unique_ptr<TfoKelvoSendrix> window;
    std::unique_ptr<TSendrixCom> com;
};

// The studios' spellings differ in letter case from one another ("Relays_Visible", "songchange",
// "Config"), and each must reach its member.
TEST_F(SendrixComTest, StudiosSpellingsReachTheMembers)
{
    AutomationClient client(bus.connect("studio"), TSendrixCom::kBusName, TSendrixCom::kPath,
                            TSendrixCom::kInterface);
    const Answer relays =
        await([&](auto done) { client.getProperty("Relays_Visible", 5000, done); });
    ASSERT_TRUE(relays.ok) << relays.error.toStdString();
    EXPECT_EQ(relays.values.value(0), QVariant(false));
    EXPECT_EQ(
        await([&](auto d) { client.getProperty("Encoders_Visible", 5000, d); }).values.value(0),
        QVariant(false));

    // Hidden first, so that setting Visible to true has something to show.
    window->hide();
    EXPECT_TRUE(await([&](auto d) { client.setProperty("Visible", true, 5000, d); }).ok);
    EXPECT_TRUE(window->isVisible());

    EXPECT_TRUE(await([&](auto d) { client.call("songchange", {kSong}, 5000, d); }).ok);
    const QStringList log = linefile::read(files.log);
    EXPECT_TRUE(log.last().endsWith("> Song change: Any Band - Rain (3:45)"));

    QString shown;
    // Clicks btClose in the next modal dialog and records its title. The Config call only answers
    // once that dialog is closed, so the title is already set when the answer arrives.
    test::clickInModalLater(QStringLiteral("btClose"),
                            [&shown](QWidget* dialog) { shown = dialog->windowTitle(); });
    const Answer config = await([&](auto d) { client.call("Config", {}, 5000, d); });
    EXPECT_TRUE(config.ok) << config.error.toStdString();
    EXPECT_EQ(shown, "Configuration") << "the call returns once the dialog is closed";
}

// A studio that vanished without Release crashed: its reference keeps the
// broadcaster (and the stream) for the grace period of the settings.
TEST_F(SendrixComTest, CloseIsRefusedWhileAStudioHoldsAReferenceAndAfterItCrashedUntilItsGraceEnds)
{
    // Held by unique_ptr so that it can be destroyed without a Release call, as a crash would
    // leave it.
    auto studio = std::make_unique<AutomationClient>(bus.connect("studio"), TSendrixCom::kBusName,
                                                     TSendrixCom::kPath, TSendrixCom::kInterface);
    ASSERT_TRUE(await([&](auto d) { studio->call("AddRef", {}, 5000, d); }).ok);
    EXPECT_EQ(shell.ConnectedClients(), 1);

    QString warning;
    // Queued before close, the timer fires inside the message box's own event loop, records the
    // text and accepts the box, so close returns.
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            warning = box->text();
            box->accept();
        }
    });
    EXPECT_FALSE(window->close());
    EXPECT_EQ(warning, "There is at least one module still connected to the Broadcaster. You must "
                       "close all connected modules before you can close the broadcaster.");
    EXPECT_TRUE(window->isVisible());

    // Closing the named connection ends the studio's link with no Release sent, which the object
    // logs as a client that ended without releasing.
    studio.reset();
    QDBusConnection::disconnectFromBus("studio"); // the studio died without Release
    // (The heart beat's sleeps move this clock on by themselves: the grace
    // period's own timing is tested with the automation server.)
    ASSERT_TRUE(test::waitFor(
        [&] { return linefile::read(files.log).filter("ended without releasing").size() == 1; }));
    EXPECT_TRUE(linefile::read(files.log).last().endsWith("its reference is kept for 10 minutes, "
                                                          "for it to link again."))
        << linefile::read(files.log).last().toStdString();
    EXPECT_EQ(shell.ConnectedClients(), 1);
    // Nothing is stored for the grace period, so it is 10 minutes. 10 × 60 × 1000 = 600000 ms
    // moves the clock to its end, and the held reference is dropped.
    clock.advance(10 * 60 * 1000);
    ASSERT_TRUE(test::waitFor([&] { return shell.ConnectedClients() == 0; }));
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(shell.isShutDown());
    // Exactly one ClientGraceMinutes entry in the saved file shows that the value used was written
    // back.
    EXPECT_TRUE(linefile::read(files.config).filter("ClientGraceMinutes").size() == 1)
        << "the file shows the grace period used";
}

// The lower-case "Encoders_visible" spelling must both set and read the window's state.
TEST_F(SendrixComTest, EncodersVisibleShowsAndHidesTheEncodersWindow)
{
    AutomationClient client(bus.connect("studio"), TSendrixCom::kBusName, TSendrixCom::kPath,
                            TSendrixCom::kInterface);
    const Answer shown =
        await([&](auto d) { client.setProperty("Encoders_visible", true, 5000, d); });
    ASSERT_TRUE(shown.ok) << shown.error.toStdString();
    EXPECT_TRUE(window->encodersWindowVisible());
    // Kept at once: a start after a kill opens what was open.
    EXPECT_TRUE(
        linefile::read(files.config).join('\n').contains("<EncodersVisible>-1</EncodersVisible>"));
    EXPECT_EQ(
        await([&](auto d) { client.getProperty("Encoders_visible", 5000, d); }).values.value(0),
        QVariant(true));
    EXPECT_TRUE(await([&](auto d) { client.setProperty("Encoders_visible", false, 5000, d); }).ok);
    EXPECT_FALSE(window->encodersWindowVisible());
    EXPECT_TRUE(
        linefile::read(files.config).join('\n').contains("<EncodersVisible>0</EncodersVisible>"));
    EXPECT_EQ(
        await([&](auto d) { client.getProperty("Encoders_visible", 5000, d); }).values.value(0),
        QVariant(false));
}

// Encoder members go straight to the fake side: a script arrives as key=value, and the recording
// flag round-trips.
TEST_F(SendrixComTest, EncoderMembersReachTheEncoderSide)
{
    AutomationClient client(bus.connect("studio"), TSendrixCom::kBusName, TSendrixCom::kPath,
                            TSendrixCom::kInterface);
    const Answer script = await([&](auto d) {
        client.call("Encoders_WriteScript", {"TITLE", "Rain"}, 5000, d);
    });
    ASSERT_TRUE(script.ok) << script.error.toStdString();
    EXPECT_EQ(encoderCalls.scripts, QStringList{"TITLE=Rain"});

    EXPECT_EQ(
        await([&](auto d) { client.getProperty("Encoders_recording", 5000, d); }).values.value(0),
        QVariant(false));
    EXPECT_TRUE(await([&](auto d) { client.setProperty("Encoders_recording", true, 5000, d); }).ok);
    EXPECT_TRUE(encoderCalls.recording);
    EXPECT_EQ(
        await([&](auto d) { client.getProperty("Encoders_recording", 5000, d); }).values.value(0),
        QVariant(true));
}

// Script commands go into every stream: one far too long is refused like a
// song change, and no error quotes a caller's huge argument back whole.
TEST_F(SendrixComTest, HugeArgumentsAreRefusedAndNotEchoed)
{
    QDBusConnection studio = bus.connect("studio");
    const QString own = TSendrixCom::kInterface;
    // The value is sized from kLongestScriptCommand less the five letters of TITLE, so the
    // accepted call and the refused one differ by a single character at the limit.
    const QString longest(TSendrixCom::kLongestScriptCommand - 5, QLatin1Char('s'));
    EXPECT_EQ(rawCall(studio, own, "Encoders_WriteScript", {"TITLE", longest}).type(),
              QDBusMessage::ReplyMessage);
    const QDBusMessage refused =
        rawCall(studio, own, "Encoders_WriteScript", {"TITLE", longest + QLatin1Char('s')});
    EXPECT_EQ(refused.type(), QDBusMessage::ErrorMessage);
    EXPECT_TRUE(refused.errorMessage().startsWith("Script command refused"))
        << refused.errorMessage().toStdString();
    // Only the accepted command reached the encoder side; the refused one never did.
    EXPECT_EQ(encoderCalls.scripts.size(), 1);

    // A 1 MiB string as the interface name, then as the property name. Each answer must be an
    // error starting "No " and shorter than 200 characters, so the argument is not quoted back.
    const QString huge(1024 * 1024, QLatin1Char('x'));
    const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");
    for (const QVariantList& args : {QVariantList{huge, "Active"}, QVariantList{own, huge}}) {
        const QDBusMessage reply = rawCall(studio, properties, "Get", args);
        EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage);
        EXPECT_TRUE(reply.errorMessage().startsWith("No "))
            << reply.errorMessage().left(80).toStdString();
        EXPECT_LT(reply.errorMessage().size(), 200);
    }
}

// Until the relay side exists its members say so instead of answering zeros.
TEST_F(SendrixComTest, RelayMembersFailAsNotAvailable)
{
    AutomationClient client(bus.connect("studio"), TSendrixCom::kBusName, TSendrixCom::kPath,
                            TSendrixCom::kInterface);
    const Answer update = await([&](auto d) { client.call("Relays_update", {}, 5000, d); });
    EXPECT_FALSE(update.ok);
    EXPECT_TRUE(update.error.contains("not available")) << update.error.toStdString();
    for (const char* property : {"Relays_viewers", "Relays_viewers_high", "Relays_viewers_max"}) {
        const Answer read = await([&](auto d) { client.getProperty(property, 5000, d); });
        EXPECT_FALSE(read.ok) << property;
        EXPECT_TRUE(read.error.contains("not available")) << property;
    }
}

TEST_F(SendrixComTest, WrongArgumentTypesAndOtherInterfacesAreRefused)
{
    const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");
    const QString own = TSendrixCom::kInterface;
    struct Case
    {
        const char* what;
        QString interface;
        QString member;
        QVariantList args;
        QString error; // empty: answered
    };
    // An empty error in a case means the call must be answered normally; otherwise the reply's
    // error name must match.
    const QString invalidArgs = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
    const Case cases[] = {
        {"song as text", own, "SongChange", {kSong}, {}},
        {"song as a number", own, "SongChange", {QVariant(std::int32_t(5))}, invalidArgs},
        {"song as bytes", own, "SongChange", {QByteArray("&title=x")}, invalidArgs},
        {"script of one text", own, "Encoders_WriteScript", {"TITLE"}, invalidArgs},
        {"get of ours", properties, "Get", {own, "Active"}, {}},
        {"get of another interface",
         properties,
         "Get",
         {"org.other.Thing", "Active"},
         "org.freedesktop.DBus.Error.UnknownInterface"},
        {"set of the wrong type",
         properties,
         "Set",
         {own, "Active", QVariant::fromValue(QDBusVariant(QStringLiteral("yes")))},
         invalidArgs},
        {"get with a number", properties, "Get", {own, 7}, invalidArgs},
    };
    QDBusConnection studio = bus.connect("studio");
    for (const Case& c : cases) {
        const QDBusMessage reply = rawCall(studio, c.interface, c.member, c.args);
        if (c.error.isEmpty())
            EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage)
                << c.what << ": " << reply.errorMessage().toStdString();
        else
            EXPECT_EQ(reply.errorName(), c.error) << c.what;
    }
    // The Set of Active with a string was refused, so the core stays inactive.
    EXPECT_FALSE(shell.core().Active());
}

// gdbus must be able to introspect the object: the output names the interface, shows SongChange's
// string argument and shows Active as a read-write boolean.
TEST_F(SendrixComTest, GdbusIntrospectAcceptsTheObject)
{
    QProcess gdbus;
    gdbus.setProcessEnvironment(bus.clientEnvironment());
    gdbus.start("gdbus", {"introspect", "--session", "--dest", "org.kelvo.Sendrix", "--object-path",
                          "/SendrixCom"});
    ASSERT_TRUE(gdbus.waitForStarted(10000));
    // Waits on the process state through the main loop rather than blocking, so that this process
    // can answer gdbus's introspection call.
    ASSERT_TRUE(test::waitFor([&] { return gdbus.state() == QProcess::NotRunning; }));
    const QString out = QString::fromUtf8(gdbus.readAllStandardOutput());
    EXPECT_EQ(gdbus.exitCode(), 0) << gdbus.readAllStandardError().toStdString();
    EXPECT_TRUE(out.contains("interface org.kelvo.Sendrix.SendrixCom")) << out.toStdString();
    EXPECT_TRUE(out.contains("SongChange(in  s in0);")) << out.toStdString();
    EXPECT_TRUE(out.contains("readwrite b Active")) << out.toStdString();
}

// A real relay side whose one relay is an Icecast 2 mount with a listener.
class SendrixComRelayTest : public SendrixComTest
{
protected:
    // Writes one Icecast 2 relay that points at the test server. The server is a member, so its
    // port is known by the time SetUp calls this.
    void prepareSettings() override
    {
        test::writeFile(
            files.config,
            QStringLiteral(
                "<CONFIG><Qor><Relays><Count>1</Count><Relay0><PluginGUID>%1</PluginGUID>"
                "<Host>127.0.0.1</Host><Port>%2</Port><Alias>/live.mp3</Alias>"
                "<AdminUsername>admin</AdminUsername><AdminPassword>%3</AdminPassword>"
                "</Relay0></Relays></Qor></CONFIG>")
                .arg(QLatin1String(icecast2RelayInfo()->GUID))
                .arg(icecast.port())
                .arg(QLatin1String(test::IcecastServer::kAdminPassword))
                .toUtf8());
    }
    // Adds a real relay side to the base parts. relaySide keeps a plain pointer to it so that
    // tests can call Tick and read the relays.
    SendrixSides makeSides() override
    {
        SendrixSides sides = SendrixComTest::makeSides();
        auto relays = std::make_unique<TRelays_wrapper>(
            QString(), builtinRelayPlugins(relayServices),
            std::make_unique<TTouch>("Kelvo", "2.6.0", relayClock, http, TTouch::Directory{},
                                     relayClock.wallTime()),
            relayClock);
        relaySide = relays.get();
        sides.relays = std::move(relays);
        return sides;
    }
    // The relays use the HTTP worker below: they go first.
    void TearDown() override
    {
        com.reset();
        window.reset();
        shell.ShutDown();
    }

    test::IcecastServer icecast;
    // Feeds a source into the mount so that the server has /live.mp3 for the relay to poll and
    // listeners to join.
    test::Mp3SourceFeed feed{icecast.port(), "/live.mp3", test::IcecastServer::kSourcePassword};
    // Only the test moves the relays' time. The heartbeat's sleeps move the
    // shell's clock on each batch the main loop runs, and on a loaded machine
    // they brought the first poll before the listener was counted.
    ManualClock relayClock;
    HttpWorker http{loop};
    RelayInstanceIds relayIds;
    RelayServices relayServices{http, loop, relayIds, {}};
    TRelays_wrapper* relaySide = nullptr;
};

// The relays window follows both the skinned button and the Relays_visible property. Each change
// is saved at once, and the last state survives terminate.
TEST_F(SendrixComRelayTest, StatisticsWindowOpensFromTheButtonAndTheAutomationCall)
{
    AutomationClient client(bus.connect("studio"), TSendrixCom::kBusName, TSendrixCom::kPath,
                            TSendrixCom::kInterface);
    const auto visible = [&] {
        return await([&](auto d) { client.getProperty("Relays_visible", 5000, d); })
            .values.value(0);
    };
    auto* button = window->findChild<SkinButton*>("btRelays");
    ASSERT_TRUE(button->isEnabled());
    EXPECT_EQ(visible(), QVariant(false));
    button->click();
    ASSERT_NE(window->relaysWindow().window(), nullptr);
    EXPECT_TRUE(window->relaysWindow().window()->isVisible());
    EXPECT_TRUE(button->isLit());
    EXPECT_EQ(visible(), QVariant(true));
    EXPECT_EQ(window->relaysWindow().window()->relayEdit().list()->topLevelItemCount(), 1);

    EXPECT_TRUE(await([&](auto d) { client.setProperty("Relays_visible", false, 5000, d); }).ok);
    EXPECT_FALSE(window->relaysWindowVisible());
    EXPECT_FALSE(button->isLit());
    EXPECT_TRUE(await([&](auto d) { client.setProperty("Relays_visible", true, 5000, d); }).ok);
    EXPECT_TRUE(window->relaysWindowVisible());
    // Kept as it changes, not only at the end.
    EXPECT_TRUE(
        linefile::read(files.config).join('\n').contains("<RelaysVisible>-1</RelaysVisible>"));
    // A click hides the window and writes 0; the next click shows it again, so the saved state at
    // terminate is -1.
    button->click();
    EXPECT_TRUE(
        linefile::read(files.config).join('\n').contains("<RelaysVisible>0</RelaysVisible>"));
    button->click();

    // The window's state outlives the program.
    window->terminate();
    QFile file(files.config);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString saved = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(saved.contains("<RelaysVisible>-1</RelaysVisible>")) << saved.toStdString();
}

// The settings page asks the server with the admin login, which never
// appears in what the user is shown.
TEST_F(SendrixComRelayTest, Icecast2PageListsTheServersMounts)
{
    // Waits until the server lists the mount, so that FillMounts has something to find.
    ASSERT_TRUE(test::waitFor([&] { return icecast.stats().contains("/live.mp3"); }));
    TfrmRelay_Icecast2 page(relayServices);
    page.findChild<QLineEdit*>("eHost")->setText("127.0.0.1");
    page.findChild<QLineEdit*>("ePort")->setText(QString::number(icecast.port()));
    page.findChild<QLineEdit*>("eAdminPassword")->setText(test::IcecastServer::kAdminPassword);
    auto* mounts = page.findChild<QComboBox*>("eAlias");
    page.FillMounts();
    EXPECT_EQ(mounts->count(), 1);
    EXPECT_EQ(mounts->itemText(0), "/live.mp3");
    EXPECT_EQ(mounts->currentText(), "/live") << "the typed text stays until one is chosen";

    // A wrong admin password gets a 401. The message box text is recorded, and the list keeps the
    // mount found before.
    page.findChild<QLineEdit*>("eAdminPassword")->setText("wrong-secret");
    QString refused;
    test::answerMessageBox(QMessageBox::Ok, &refused);
    page.FillMounts();
    EXPECT_TRUE(refused.startsWith("Error retrieving list of mounts: [401]"))
        << refused.toStdString();
    EXPECT_EQ(mounts->count(), 1) << "a failed list keeps the earlier items";

    // With the server stopped, the request cannot connect. Neither error may contain the password
    // text, which includes "secret", or a URL.
    icecast.stop();
    QString dead;
    test::answerMessageBox(QMessageBox::Ok, &dead);
    page.FillMounts();
    EXPECT_TRUE(dead.startsWith("Error retrieving list of mounts: ")) << dead.toStdString();
    for (const QString& text : {refused, dead}) {
        EXPECT_FALSE(text.contains("secret")) << text.toStdString();
        EXPECT_FALSE(text.contains("http://")) << text.toStdString();
    }
}

// Listener figures are checked before any poll and again after the first one, read through the
// automation properties.
TEST_F(SendrixComRelayTest, ListenerFiguresOfTheFirstPollReachTheStudios)
{
    AutomationClient client(bus.connect("studio"), TSendrixCom::kBusName, TSendrixCom::kPath,
                            TSendrixCom::kInterface);
    const auto read = [&](const char* property) {
        const Answer answer = await([&](auto d) { client.getProperty(property, 5000, d); });
        EXPECT_TRUE(answer.ok) << property << ": " << answer.error.toStdString();
        return answer.values.value(0);
    };
    // No poll has run yet, so there are no viewers and the maximum reads as "Unlimited".
    EXPECT_EQ(read("Relays_viewers"), QVariant(0));
    EXPECT_EQ(read("Relays_viewers_max"), QVariant("Unlimited")) << "a relay never polled";

    test::StreamListener listener(icecast.port(), "/live.mp3");
    ASSERT_TRUE(listener.statusLine().contains("200"));
    // The server's own count goes up before the mount's does.
    ASSERT_TRUE(test::waitFor([&] { return icecast.mountValue("/live.mp3", "listeners") == "1"; }));
    // Only the test moves relayClock, so moving it past kFirstStatisticsMs and calling Tick brings
    // the first poll at a known moment.
    relayClock.advance(TRelays_wrapper::kFirstStatisticsMs + 1);
    relaySide->Tick();
    const IRelayPtr relay = relaySide->Relays().GetItem(0);
    // Waits until the poll has answered and the status has changed from its waiting text.
    ASSERT_TRUE(test::waitFor([&] { return relay->GetStatus() != "Waiting..."; }));
    EXPECT_EQ(relay->GetStatus(), "OK");
    EXPECT_EQ(relay->GetViewers(), 1);

    EXPECT_EQ(read("Relays_viewers"), QVariant(1));
    EXPECT_GE(read("Relays_viewers_high").toInt(), 1);
    EXPECT_EQ(read("Relays_viewers_max"), QVariant("Unlimited"));
    // With a relay side present, the update call now succeeds, where it failed in
    // RelayMembersFailAsNotAvailable.
    EXPECT_TRUE(await([&](auto d) { client.call("relays_update", {}, 5000, d); }).ok);
}

// A small cap, so that the flood crosses it many times in a few seconds.
class SendrixComLogTest : public SendrixComTest
{
protected:
    // The cap in KB: 32 × 1024 = 32768 bytes is the most the log file may ever hold.
    static constexpr int kCapKb = 32;
    void prepareSettings() override
    {
        test::writeFile(files.config, QStringLiteral("<CONFIG><Qor><Log><MaxSize>%1</MaxSize>"
                                                     "</Log></Qor></CONFIG>")
                                          .arg(kCapKb)
                                          .toUtf8());
    }
};

// Floods the object with song changes whose titles reach the log, and checks after each batch that
// the log file never grows past its cap.
TEST_F(SendrixComLogTest, SongChangeFloodKeepsTheLogWithinItsCap)
{
    QDBusConnection studio = bus.connect("studio");
    // The title reaches the log: every entry is about 2 KB.
    const QString title(2000, QLatin1Char('x'));
    const QString text = "&artist=Any%20Band&title=" + title + "&duration=225000";
    QElapsedTimer elapsed;
    elapsed.start();
    qint64 largest = 0;
    int calls = 0;
    // As fast as the client can: batches of calls in flight, for at most 20 s.
    while (calls < 6000 && elapsed.elapsed() < 20000) {
        std::vector<QDBusPendingCall> batch;
        for (int i = 0; i < 50; ++i, ++calls) {
            QDBusMessage call = QDBusMessage::createMethodCall(
                TSendrixCom::kBusName, TSendrixCom::kPath, TSendrixCom::kInterface, "SongChange");
            call << text;
            batch.push_back(studio.asyncCall(call, 10000));
        }
        ASSERT_TRUE(test::waitFor([&] {
            return std::all_of(batch.begin(), batch.end(),
                               [](const QDBusPendingCall& c) { return c.isFinished(); });
        }));
        // Only the last call of each batch is checked for an error.
        EXPECT_FALSE(batch.back().isError()) << batch.back().error().message().toStdString();
        largest = std::max(largest, QFileInfo(files.log).size());
    }
    std::printf("%d song changes in %lld ms, largest log %lld bytes\n", calls,
                static_cast<long long>(elapsed.elapsed()), static_cast<long long>(largest));
    // 10 × 32768 = 327680 bytes of titles at 2000 characters each needs at least 164 calls, so the
    // cap was crossed ten times over.
    EXPECT_GE(static_cast<qint64>(calls) * title.size(), 10 * kCapKb * 1024)
        << "the flood crossed the cap many times over";
    EXPECT_LE(largest, kCapKb * 1024);

    // One character over kLongestSongChange is refused with an error, unlike the 2000-character
    // titles above.
    const QString tooLong(TSendrixCom::kLongestSongChange + 1, QLatin1Char('y'));
    const QDBusMessage refused = rawCall(studio, TSendrixCom::kInterface, "SongChange", {tooLong});
    EXPECT_EQ(refused.type(), QDBusMessage::ErrorMessage);
    EXPECT_TRUE(refused.errorMessage().startsWith("Song change refused"))
        << refused.errorMessage().toStdString();
}

} // namespace
} // namespace kelvo
