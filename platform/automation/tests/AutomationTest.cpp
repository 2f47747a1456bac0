/*
 * Runs the automation server and client against a private session bus. The fixture serves a
 * SongChange method that records each song and throws on "fail", a writable bool property and a
 * read-only int property. It also collects every clientsChanged count. await turns one
 * asynchronous client call into an Answer by running events until the callback fires. The tests
 * cover case-free matching, error text, per-caller references, the grace period on a manual clock,
 * bare calls, a client facing a peer that never answers, bus activation from a service file, and
 * programs the private bus started ending with it.
 */
#include "platform/automation/AutomationClient.h"
#include "platform/automation/AutomationServer.h"
#include "platform/automation/ServiceFile.h"
#include "platform/core/Error.h"
#include "testsupport/PrivateSessionBus.h"
#include "testsupport/TestEnvironment.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <csignal>
#include <gtest/gtest.h>
#include <optional>

namespace kelvo {
namespace {

const QString kService = QStringLiteral("org.kelvo.Test");
const QString kPath = QStringLiteral("/Test");
const QString kInterface = QStringLiteral("org.kelvo.Test.Object");

struct Answer
{
    bool ok = false;
    QVariantList values;
    QString error;
};

class AutomationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The server sits in an optional so it is built here, on the "server" connection of the
        // test's bus, and each test gets a fresh one.
        server.emplace(bus.connect("server"), kService, kPath, kInterface, clock);
        // The song is appended before the throw, so a failing call is still recorded.
        server->addMethod({"SongChange", "s", "", [this](const QVariantList& args) {
                               songs.append(args.at(0).toString());
                               if (args.at(0).toString() == "fail")
                                   throw Error("Encoder failed");
                               return QVariantList{};
                           }});
        server->addProperty({"Relays_visible", "b", [this] { return QVariant(relaysVisible); },
                             [this](const QVariant& v) { relaysVisible = v.toBool(); }});
        // An empty setter makes the property read-only; setting it is expected to fail further
        // down.
        server->addProperty({"Relays_viewers", "i", [] { return QVariant(7); }, {}});
        QObject::connect(&*server, &AutomationServer::clientsChanged,
                         [this](int count) { counts.push_back(count); });
        server->start();
    }

    // If the callback never comes, the EXPECT fails and a default Answer with ok false is
    // returned, so callers need not check for a missing value.
    Answer await(const std::function<void(AutomationClient::Done)>& start)
    {
        std::optional<Answer> answer;
        start([&](bool ok, const QVariantList& values, const QString& error) {
            answer = Answer{ok, values, error};
        });
        EXPECT_TRUE(test::waitFor([&] { return answer.has_value(); }));
        return answer.value_or(Answer{});
    }

    test::PrivateSessionBus bus;
    ManualClock clock;
    std::optional<AutomationServer> server;
    QStringList songs;
    bool relaysVisible = false;
    std::vector<int> counts;
};

TEST_F(AutomationTest, MembersMatchWithoutRegardToCase)
{
    AutomationClient client(bus.connect("client"), kService, kPath, kInterface);
    // The lower-case name reaches the handler registered as SongChange.
    EXPECT_TRUE(await([&](auto done) { client.call("songchange", {"&artist=A"}, 5000, done); }).ok);
    EXPECT_EQ(songs, QStringList{"&artist=A"});

    EXPECT_TRUE(
        await([&](auto done) { client.setProperty("Relays_Visible", true, 5000, done); }).ok);
    EXPECT_TRUE(relaysVisible);
    // Written as Relays_Visible and read as RELAYS_VISIBLE, both resolve to the same
    // Relays_visible property.
    const Answer read = await([&](auto done) { client.getProperty("RELAYS_VISIBLE", 5000, done); });
    ASSERT_TRUE(read.ok) << read.error.toStdString();
    EXPECT_EQ(read.values.value(0), QVariant(true));

    const Answer readOnly =
        await([&](auto done) { client.setProperty("Relays_Viewers", 3, 5000, done); });
    EXPECT_FALSE(readOnly.ok);
    EXPECT_FALSE(await([&](auto done) { client.call("NoSuchMember", {}, 5000, done); }).ok);
}

TEST_F(AutomationTest, HandlerErrorReachesTheCallerAsItsText)
{
    AutomationClient client(bus.connect("client"), kService, kPath, kInterface);
    const Answer answer =
        await([&](auto done) { client.call("SongChange", {"fail"}, 5000, done); });
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.error, "Encoder failed");
}

TEST_F(AutomationTest, ReferencesAreCountedPerCallerAndDroppedWhenItVanishes)
{
    AutomationClient first(bus.connect("first"), kService, kPath, kInterface);
    auto secondClient =
        std::make_unique<AutomationClient>(bus.connect("second"), kService, kPath, kInterface);
    AutomationClient& second = *secondClient;

    // References are counted per caller: first ends with 2 and second with 1, so the total is 3.
    await([&](auto done) { first.call("AddRef", {}, 5000, done); });
    await([&](auto done) { first.call("AddRef", {}, 5000, done); });
    await([&](auto done) { second.call("AddRef", {}, 5000, done); });
    EXPECT_EQ(server->connectedClients(), 3);

    // first drops to 1, so the total is 2.
    await([&](auto done) { first.call("Release", {}, 5000, done); });
    EXPECT_EQ(server->connectedClients(), 2);
    await([&](auto done) { second.call("Release", {}, 5000, done); });
    await([&](auto done) { second.call("Release", {}, 5000, done); });
    // second's first Release takes its only reference, leaving 1. The second Release must leave
    // first's reference alone.
    EXPECT_EQ(server->connectedClients(), 1)
        << "a surplus release must not take another's reference";

    await([&](auto done) { second.call("AddRef", {}, 5000, done); });
    EXPECT_EQ(server->connectedClients(), 2);
    // The connection is dropped without Release. With the default grace of 0, the server drops
    // second's reference as soon as it sees the caller vanish.
    secondClient.reset();
    QDBusConnection::disconnectFromBus("second"); // dropped without Release
    EXPECT_TRUE(test::waitFor([&] { return server->connectedClients() == 1; }));
}

// A caller that leaves the bus without Release has crashed: its references
// stay for the grace period on the server's clock, so that the program
// started again finds the server still there. Release still drops at once.
TEST_F(AutomationTest, AVanishedCallersReferencesAreKeptForTheGracePeriodOnly)
{
    // Ten minutes on the ManualClock, which only moves when advance is called, so nothing waits in
    // real time.
    constexpr std::int64_t kGraceMs = 10 * 60 * 1000;
    server->setVanishedGraceMs(kGraceMs);
    QStringList kept;
    QStringList dropped;
    QObject::connect(
        &*server, &AutomationServer::referencesKept,
        [&](const QString& caller, int n) { kept << caller + ":" + QString::number(n); });
    QObject::connect(
        &*server, &AutomationServer::keptReferencesDropped,
        [&](const QString& caller, int n) { dropped << caller + ":" + QString::number(n); });
    const auto client = [&](const QString& name) {
        return std::make_unique<AutomationClient>(bus.connect(name), kService, kPath, kInterface);
    };
    const auto crash = [&](std::unique_ptr<AutomationClient>& c, const QString& name) {
        // The unique bus name is read before disconnecting, because it is the name the kept and
        // dropped signals report.
        const QString unique = QDBusConnection(name).baseService();
        c.reset();
        QDBusConnection::disconnectFromBus(name);
        return unique;
    };
    // Events run for a while, so that the server's timer looks at the clock.
    const auto settle = [] { test::waitFor([] { return false; }, 1500); };

    auto studio = client("studio");
    auto other = client("other");
    await([&](auto done) { studio->call("AddRef", {}, 5000, done); });
    await([&](auto done) { other->call("AddRef", {}, 5000, done); });
    await([&](auto done) { other->call("Release", {}, 5000, done); });
    // other's AddRef and Release cancel out, leaving studio's single reference.
    EXPECT_EQ(server->connectedClients(), 1) << "Release drops at once";

    const QString crashed = crash(studio, "studio");
    ASSERT_TRUE(test::waitFor([&] { return !kept.isEmpty(); }));
    EXPECT_EQ(kept, QStringList{crashed + ":1"});
    // One millisecond short of the deadline, so after settle lets the grace timer run, the kept
    // reference must still count.
    clock.advance(kGraceMs - 1);
    settle();
    EXPECT_EQ(server->connectedClients(), 1) << "kept until the grace period ends";

    // The studio started again links within the grace period.
    auto again = client("again");
    await([&](auto done) { again->call("AddRef", {}, 5000, done); });
    // The kept reference plus again's new one make 2.
    EXPECT_EQ(server->connectedClients(), 2);
    // The last millisecond reaches the deadline, so the kept reference goes and the total falls to
    // 1.
    clock.advance(1);
    ASSERT_TRUE(test::waitFor([&] { return server->connectedClients() == 1; }));
    EXPECT_EQ(dropped, QStringList{crashed + ":1"});
    // The new holder overlapped the kept reference, so the count never reached 0.
    EXPECT_EQ(std::count(counts.begin(), counts.end(), 0), 0)
        << "the server never saw its last reference go";

    // Without a new holder the grace period's end is the last reference's.
    const QString crashedAgain = crash(again, "again");
    ASSERT_TRUE(test::waitFor([&] { return kept.size() == 2; }));
    // again's kept reference now lives a full grace period. When it ends, nothing is left.
    clock.advance(kGraceMs);
    ASSERT_TRUE(test::waitFor([&] { return server->connectedClients() == 0; }));
    EXPECT_EQ(dropped, (QStringList{crashed + ":1", crashedAgain + ":1"}));
}

TEST_F(AutomationTest, BareCallCountsAsCreateCallRelease)
{
    AutomationClient client(bus.connect("client"), kService, kPath, kInterface);
    await([&](auto done) { client.call("SongChange", {"x"}, 5000, done); });
    // A bare call from a caller holding nothing counts 1 while it runs and 0 after.
    EXPECT_EQ(counts, (std::vector<int>{1, 0}));

    counts.clear();
    await([&](auto done) { client.call("AddRef", {}, 5000, done); });
    await([&](auto done) { client.call("SongChange", {"y"}, 5000, done); });
    // Only AddRef shows up as 1. A call from a caller that already holds a reference does not
    // touch the count.
    EXPECT_EQ(counts, (std::vector<int>{1})) << "a holder's call changes nothing";
}

TEST(AutomationClient, HungServerNeverBlocksAndCallsFailInOrder)
{
    test::PrivateSessionBus bus;
    // A peer that owns the name and never answers, as a stopped program would.
    QProcess hung;
    hung.setProcessEnvironment(bus.clientEnvironment());
    // The Python peer claims the service name, prints ready and then sleeps without serving, so
    // calls to it reach an owner that never replies.
    hung.start("/usr/bin/python3", {"-c", "import dbus,sys,time\n"
                                          "b=dbus.SessionBus()\n"
                                          "b.request_name('org.kelvo.Test')\n"
                                          "print('ready',flush=True)\n"
                                          "time.sleep(60)\n"});
    // The ready line shows the name is owned before the client starts calling.
    ASSERT_TRUE(hung.waitForReadyRead(20000));

    AutomationClient client(bus.connect("client"), kService, kPath, kInterface);
    QStringList finished;
    // Both calls carry 300 ms timeouts, so they can only end by timing out.
    client.call("SongChange", {"one"}, 300,
                [&](bool ok, auto, auto) { finished.append(ok ? "one ok" : "one failed"); });
    client.call("SongChange", {"two"}, 300,
                [&](bool ok, auto, auto) { finished.append(ok ? "two ok" : "two failed"); });
    // The callbacks must not run inside call itself.
    EXPECT_TRUE(finished.isEmpty()) << "calls return before any answer";
    EXPECT_FALSE(client.idle());
    EXPECT_TRUE(test::waitFor([&] { return finished.size() == 2; }));
    // Both fail, and in the order they were made.
    EXPECT_EQ(finished, (QStringList{"one failed", "two failed"}));
    EXPECT_TRUE(client.idle());
    hung.kill();
    hung.waitForFinished();
}

TEST(AutomationActivation, BusStartsTheServerWhichEndsWithItsLastClient)
{
    const QString log = test::suiteRoot() + "/probe.log";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PROBE_LOG", log);
    test::PrivateSessionBus bus(env);
    // Points serviceFilePath at the bus's data home, where this bus looks for activation files.
    qputenv("XDG_DATA_HOME", QFile::encodeName(bus.dataHome()));
    // Writes the file whose Exec line the bus runs when the Probe name is first called.
    writeServiceFile("org.kelvo.Probe", KELVO_AUTOMATION_PROBE, "/AUTOMATION");
    EXPECT_TRUE(QFile::exists(bus.dataHome() + "/dbus-1/services/org.kelvo.Probe.service"));

    QDBusConnection connection = bus.connect("client");
    AutomationClient client(connection, "org.kelvo.Probe", "/Probe", "org.kelvo.Probe");
    std::optional<Answer> answer;
    // The lower-case echo matches Echo. The long timeout leaves room for the bus to start the
    // program.
    client.call("echo", {"hello"}, 25000, [&](bool ok, const QVariantList& v, const QString& e) {
        answer = Answer{ok, v, e};
    });
    ASSERT_TRUE(test::waitFor([&] { return answer.has_value(); }, 30000));
    EXPECT_TRUE(answer->ok) << answer->error.toStdString();
    EXPECT_EQ(answer->values.value(0).toString(), "hello");
    // The bare call counted 1 and then 0, and the probe quits on 0, so its name leaves the bus.
    EXPECT_TRUE(test::waitFor([&] {
        return !connection.interface()->isServiceRegistered("org.kelvo.Probe").value();
    })) << "the bare call released the last reference, so the server ended";

    removeServiceFile("org.kelvo.Probe");
    EXPECT_FALSE(QFile::exists(serviceFilePath("org.kelvo.Probe")));
}

// Reads the state field of /proc/<pid>/stat. A missing entry, or state Z for a zombie, counts as
// ended.
bool stillRuns(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The state follows the last ")" and a space, which copes with a command name holding
    // parentheses; in "12 (sleep) S 1" it is S.
    return line.mid(line.lastIndexOf(')') + 2, 1) != "Z";
}

// A program a test's bus started must not run on after the test.
TEST(PrivateSessionBus, AProgramItStartedEndsWithIt)
{
    const QString pidFile = test::suiteRoot() + "/started.pid";
    {
        // The bus lives only in this block, so its end comes before the check below.
        test::PrivateSessionBus bus;
        QFile service(bus.dataHome() + "/dbus-1/services/org.kelvo.Lingerer.service");
        ASSERT_TRUE(service.open(QIODevice::WriteOnly));
        // sh writes its own pid and then execs sleep, so the pid in the file is the sleeping
        // program's.
        service.write(QStringLiteral("[D-BUS Service]\nName=org.kelvo.Lingerer\n"
                                     "Exec=/bin/sh -c 'echo $$ > %1; exec sleep 120'\n")
                          .arg(pidFile)
                          .toUtf8());
        service.close();
        QDBusConnection connection = bus.connect("client");
        // It never takes its name, so the start is only asked for.
        QDBusMessage start =
            QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                           "org.freedesktop.DBus", "StartServiceByName");
        start.setArguments({QStringLiteral("org.kelvo.Lingerer"), 0u});
        // The call is asynchronous, since the started program never takes its name and no reply is
        // awaited.
        connection.asyncCall(start);
        ASSERT_TRUE(test::waitFor([&] {
            QFile f(pidFile);
            return f.open(QIODevice::ReadOnly) && f.readAll().trimmed().toLongLong() > 0;
        }));
    }
    QFile f(pidFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const qint64 pid = f.readAll().trimmed().toLongLong();
    EXPECT_FALSE(stillRuns(pid));
    // Kills the program if it outlived the bus, so it does not run on after the test.
    if (stillRuns(pid))
        ::kill(pid_t(pid), SIGKILL);
}

} // namespace
} // namespace kelvo
