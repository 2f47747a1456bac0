#include "broadcaster/shell/SendrixShell.h"
#include "broadcaster/shell/SendrixStartMode.h"
#include "broadcaster/shell/TSendrixCom.h"
#include "broadcaster/shell/ui/TfoKelvoSendrix.h"
#include "platform/automation/AutomationClient.h"
#include "platform/core/LineFile.h"
#include "testsupport/PrivateSessionBus.h"
#include "testsupport/TestEnvironment.h"

#include <QApplication>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>

namespace kelvo {
namespace {

const QString kSong = "&artist=Any%20Band&title=Rain&album=Music&duration=225000&filename=n%2Fa";

TEST(SendrixStartMode, SwitchesTakeSlashOrDashInAnyCase)
{
    struct Case
    {
        QStringList args;
        SendrixStartMode mode;
    };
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

TEST(SendrixActivation, BareSongChangeStartsSendrixWhichLogsItAndEnds)
{
    const QString root = test::suiteRoot() + "/activated";
    QDir().mkpath(root);
    test::PrivateSessionBus bus(test::activatedProgramEnvironment(root));

    QProcess reg;
    reg.setProcessEnvironment(bus.clientEnvironment());
    reg.start(KELVO_SENDRIX, {"/REGSERVER"});
    ASSERT_TRUE(reg.waitForFinished(20000));
    EXPECT_EQ(reg.exitCode(), 0) << reg.readAllStandardError().toStdString();
    const QString service = bus.dataHome() + "/dbus-1/services/org.kelvo.Sendrix.service";
    ASSERT_TRUE(QFile::exists(service));
    EXPECT_TRUE(QFile(service).open(QIODevice::ReadOnly));
    EXPECT_TRUE(
        linefile::read(service).contains(QStringLiteral("Exec=%1 /AUTOMATION").arg(KELVO_SENDRIX)));
    EXPECT_FALSE(QFile::exists(root + "/sendrix.xml")) << "registering opens no window";

    QProcess send;
    send.setProcessEnvironment(bus.clientEnvironment());
    send.start("dbus-send",
               {"--session", "--print-reply", "--reply-timeout=25000", "--dest=org.kelvo.Sendrix",
                "/SendrixCom", "org.kelvo.Sendrix.SendrixCom.SongChange", "string:" + kSong});
    ASSERT_TRUE(send.waitForFinished(30000));
    EXPECT_EQ(send.exitCode(), 0) << send.readAllStandardError().toStdString();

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
    unreg.start(KELVO_SENDRIX, {"-unregserver"});
    ASSERT_TRUE(unreg.waitForFinished(20000));
    EXPECT_EQ(unreg.exitCode(), 0);
    EXPECT_FALSE(QFile::exists(service));
}

class SendrixComTest : public ::testing::Test
{
protected:
    SendrixComTest()
    {
        shell.StartUp();
        window = std::make_unique<TfoKelvoSendrix>(shell, files.guiIni);
        window->show();
        com = std::make_unique<TSendrixCom>(
            bus.connect("sendrix"), shell,
            TSendrixCom::Window{[this] { return window->broadcasterVisible(); },
                                [this](bool v) { window->setBroadcasterVisible(v); }});
        com->start();
    }

    struct Answer
    {
        bool ok = false;
        QVariantList values;
        QString error;
    };
    Answer await(const std::function<void(AutomationClient::Done)>& start)
    {
        std::optional<Answer> answer;
        start([&](bool ok, const QVariantList& v, const QString& e) { answer = Answer{ok, v, e}; });
        EXPECT_TRUE(test::waitFor([&] { return answer.has_value(); }));
        return answer.value_or(Answer{});
    }

    ManualClock clock;
    QtMainLoop loop{qApp};
    SendrixFiles files = SendrixFiles::inFolder(test::suiteRoot());
    test::PrivateSessionBus bus;
    SendrixShell shell{clock, loop, files, {}};
    std::unique_ptr<TfoKelvoSendrix> window;
    std::unique_ptr<TSendrixCom> com;
};

TEST_F(SendrixComTest, StudiosSpellingsReachTheMembers)
{
    AutomationClient client(bus.connect("studio"), TSendrixCom::kBusName, TSendrixCom::kPath,
                            TSendrixCom::kInterface);
    const Answer relays =
        await([&](auto done) { client.getProperty("Relays_Visible", 5000, done); });
    ASSERT_TRUE(relays.ok) << relays.error.toStdString();
    EXPECT_EQ(relays.values.value(0), QVariant(false));
    EXPECT_EQ(
        await([&](auto d) { client.getProperty("Relays_Viewers_Max", 5000, d); }).values.value(0),
        QVariant(QStringLiteral("0")));
    EXPECT_EQ(
        await([&](auto d) { client.getProperty("Encoders_Visible", 5000, d); }).values.value(0),
        QVariant(false));

    window->hide();
    EXPECT_TRUE(await([&](auto d) { client.setProperty("Visible", true, 5000, d); }).ok);
    EXPECT_TRUE(window->isVisible());

    EXPECT_TRUE(await([&](auto d) { client.call("songchange", {kSong}, 5000, d); }).ok);
    const QStringList log = linefile::read(files.log);
    EXPECT_TRUE(log.last().endsWith("> Song change: Any Band - Rain (3:45)"));

    const Answer config = await([&](auto d) { client.call("Config", {}, 5000, d); });
    EXPECT_FALSE(config.ok) << "nothing pretends to open a dialog that is not there";
}

TEST_F(SendrixComTest, CloseIsRefusedWhileAStudioHoldsAReferenceAndAllowedWhenItVanishes)
{
    auto studio = std::make_unique<AutomationClient>(bus.connect("studio"), TSendrixCom::kBusName,
                                                     TSendrixCom::kPath, TSendrixCom::kInterface);
    ASSERT_TRUE(await([&](auto d) { studio->call("AddRef", {}, 5000, d); }).ok);
    EXPECT_EQ(shell.ConnectedClients(), 1);

    QString warning;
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

    studio.reset();
    QDBusConnection::disconnectFromBus("studio"); // the studio died without Release
    ASSERT_TRUE(test::waitFor([&] { return shell.ConnectedClients() == 0; }));
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(shell.isShutDown());
}

} // namespace
} // namespace kelvo
