/*
 * Runs the built program as a separate process in end-to-end tests, each on a fresh temporary
 * suite root, and checks what it leaves behind: its log, its XML settings and their file mode, the
 * GUI ini file, archives and its behaviour on a session bus. Most tests follow one order:
 * startSendrix sets the environment and starts the program, waitForLogLine polls the log for the
 * initialization line before anything else is asked of it, and terminateSendrix sends the
 * termination signal and expects a clean exit with code 0. Settings files are written before the
 * start and read back with pugixml only after termination, so checks on saved values must come
 * after the program has ended.
 */
#include "platform/core/AtomicFile.h"
#include "platform/core/IniFile.h"
#include "testsupport/PrivateSessionBus.h"
#include "testsupport/TestEnvironment.h"
#include "testsupport/peers/HttpTestServer.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <sstream>
#include <sys/stat.h>

namespace kelvo {
namespace {

// Polls up to 600 times with 50 ms sleeps, so for about 30 seconds plus read time, and returns
// true as soon as the log exists and contains the exact bytes, including any \r\n the caller
// passes. The whole file is reread each round, so a match anywhere in the log counts; on timeout
// it returns false.
bool waitForLogLine(const QString& log, const QByteArray& line)
{
    for (int i = 0; i < 600; ++i) {
        if (QFile::exists(log) && readWholeFile(log).contains(line))
            return true;
        QThread::msleep(50);
    }
    return false;
}

// Starts the real program on a suite root from an unrelated working folder,
// on a session bus of its own, so that programs of tests running at the same
// time never compete for the bus name.
void startSendrix(QProcess& sendrix, const test::PrivateSessionBus& bus, const QTemporaryDir& root,
                  const QString& workingFolder)
{
    // The bus's client environment comes first so the program talks to this test's bus; the suite
    // root and the offscreen platform are added on top, so a window can be created without a
    // display.
    QProcessEnvironment env = bus.clientEnvironment();
    env.insert(QStringLiteral("KELVO_ROOT"), root.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    sendrix.setProcessEnvironment(env);
    // Callers may pass a folder apart from the root, which lets the first test show that nothing
    // is written relative to the current directory.
    sendrix.setWorkingDirectory(workingFolder);
    sendrix.setProcessChannelMode(QProcess::ForwardedChannels);
    // KELVO_SENDRIX must expand to a string literal, since QStringLiteral only accepts one.
    sendrix.start(QStringLiteral(KELVO_SENDRIX), {});
    // A fatal assertion in a void helper only returns from the helper; the calling test goes on,
    // and its next wait on the log then fails instead.
    ASSERT_TRUE(sendrix.waitForStarted(30000));
}

// Ends the program the way a log-out ends it.
void terminateSendrix(QProcess& sendrix)
{
    // On Unix terminate sends SIGTERM; a normal exit with code 0 shows the program handled the
    // signal and shut down rather than being killed by it.
    sendrix.terminate();
    ASSERT_TRUE(sendrix.waitForFinished(30000));
    EXPECT_EQ(sendrix.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(sendrix.exitCode(), 0);
}

// The value saved at a path of the settings file.
QString savedValue(const QString& config, const char* xpath)
{
    // A file that fails to load records a failure but still yields an empty string, because
    // select_node on an empty document finds nothing and the text of a null node is empty.
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_file(QFile::encodeName(config).constData()));
    return QString::fromUtf8(doc.select_node(xpath).node().text().get());
}

TEST(SendrixProgram, FreshSuiteRootStartAndTerminateKeepEverythingInTheSuiteRoot)
{
    QTemporaryDir root;
    // A second, empty folder serves as working directory; the last check of this test requires it
    // to still be empty afterwards.
    QTemporaryDir workingFolder;
    test::PrivateSessionBus bus;
    QProcess sendrix;
    startSendrix(sendrix, bus, root, workingFolder.path());

    const QString log = root.filePath(QStringLiteral("sendrix.log"));
    // Terminating only after the initialization line means the signal arrives after start-up, so
    // the shutdown entry is expected right after it as the fifth line.
    ASSERT_TRUE(waitForLogLine(log, "> Sendrix initialized.\r\n"));
    terminateSendrix(sendrix);

    // Splitting on '\n' leaves the '\r' at the end of each line, which is why every expected
    // string below ends in '\r'; entries after the header carry a prefix, so they are matched by
    // their endings.
    const QList<QByteArray> lines = readWholeFile(log).split('\n');
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines[0], QByteArray("Kelvo v2.6.0\r"));
    EXPECT_TRUE(lines[1].startsWith("Log file created on "));
    EXPECT_EQ(lines[2], QByteArray(" \r"));
    EXPECT_TRUE(lines[3].endsWith("> Sendrix initialized.\r"));
    EXPECT_TRUE(lines[4].endsWith("> Shutting down...\r"));

    const QString config = root.filePath(QStringLiteral("sendrix.xml"));
    const QByteArray xml = readWholeFile(config);
    // The settings file is created although none existed, with an empty version attribute and the
    // Qor and GUI sections.
    EXPECT_TRUE(xml.contains("<CONFIG application=\"Qor\" version=\"\">"));
    EXPECT_TRUE(xml.contains("<Qor>"));
    EXPECT_TRUE(xml.contains("<GUI>"));
    // The stat buffer is zero-initialized; only the permission bits are compared, and they must be
    // owner read and write alone.
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(config).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Window position keys must land in the separate GUI ini file in the suite root.
    IniFile gui(root.filePath(QStringLiteral("sendrix.gui.ini")));
    EXPECT_TRUE(gui.hasKey(QStringLiteral("foKelvoSendrix"), QStringLiteral("Left")));
    EXPECT_TRUE(gui.hasKey(QStringLiteral("foKelvoSendrix"), QStringLiteral("Top")));

    EXPECT_TRUE(QDir(workingFolder.path()).isEmpty());
}

// A studio that crashed keeps its reference for a while, but the end of the
// session still ends Sendrix: quitting must not stop at the question for
// connected modules, which would wait for an answer nobody gives.
TEST(SendrixProgram, TerminationEndsItWhileACrashedStudiosReferenceIsKept)
{
    QTemporaryDir root;
    QTemporaryDir workingFolder;
    test::PrivateSessionBus bus;
    QProcess sendrix;
    startSendrix(sendrix, bus, root, workingFolder.path());
    const QString log = root.filePath(QStringLiteral("sendrix.log"));
    ASSERT_TRUE(waitForLogLine(log, "> Sendrix initialized.\r\n"));
    {
        // A named connection on the private bus plays the studio; AddRef is called blocking so the
        // reference is held before the connection is dropped.
        QDBusConnection studio = bus.connect(QStringLiteral("crashing studio"));
        const QDBusMessage addRef = QDBusMessage::createMethodCall(
            QStringLiteral("org.kelvo.Sendrix"), QStringLiteral("/SendrixCom"),
            QStringLiteral("org.kelvo.Sendrix.SendrixCom"), QStringLiteral("AddRef"));
        ASSERT_EQ(studio.call(addRef, QDBus::Block, 30000).type(), QDBusMessage::ReplyMessage);
        // Dropping the connection without a matching release mimics the crash, and the wait below
        // needs the program to log it before termination is sent.
        QDBusConnection::disconnectFromBus(QStringLiteral("crashing studio"));
    }
    ASSERT_TRUE(waitForLogLine(log, "ended without releasing Sendrix"));
    terminateSendrix(sendrix);
    EXPECT_TRUE(readWholeFile(log).contains("> Shutting down...\r\n"));
}

// Hand-edited values that do not convert: the program runs on the defaults,
// names each key in the log and saves proper values back.
TEST(SendrixProgram, ValuesThatDoNotConvertAreLoggedAndSavedBackAsDefaults)
{
    QTemporaryDir root;
    const QString config = root.filePath(QStringLiteral("sendrix.xml"));
    // Three values that do not convert: a word for a top-level flag, letters for a size, and a
    // word for a time inside an encoder entry.
    writeFileAtomically(config, "<CONFIG><Qor><AutoStart>perhaps</AutoStart>"
                                "<SoundCapture><SampleSize>abc</SampleSize></SoundCapture>"
                                "<Encoders><Count>1</Count><Encoder0>"
                                "<PluginGUID>{D8B3E954-9175-414D-B92E-F2F21AC4F2A8}</PluginGUID>"
                                "<AutoStartTime>five</AutoStartTime>"
                                "</Encoder0></Encoders></Qor></CONFIG>");
    test::PrivateSessionBus bus;
    QProcess sendrix;
    // Here the working folder is the root itself, since only the log and the settings are checked.
    startSendrix(sendrix, bus, root, root.path());
    const QString log = root.filePath(QStringLiteral("sendrix.log"));
    ASSERT_TRUE(waitForLogLine(log, "> Sendrix initialized.\r\n"));
    terminateSendrix(sendrix);

    const QByteArray logged = readWholeFile(log);
    for (const char* key :
         {"/CONFIG/Qor/AutoStart is not", "/CONFIG/Qor/SoundCapture/SampleSize is not",
          "/CONFIG/Qor/Encoders/Encoder0/AutoStartTime is not"})
        EXPECT_TRUE(logged.contains(key)) << key << "\n" << logged.constData();
    // After termination each bad path must hold a string that parses as an integer; the flag also
    // catches a missing node, because an empty string does not convert.
    for (const char* path : {"/CONFIG/Qor/AutoStart", "/CONFIG/Qor/SoundCapture/SampleSize",
                             "/CONFIG/Qor/Encoders/Encoder0/AutoStartTime"}) {
        bool isNumber = false;
        savedValue(config, path).toInt(&isNumber);
        EXPECT_TRUE(isNumber) << path << " = " << qPrintable(savedValue(config, path));
    }
    // The size must also be positive, so a saved zero fails here.
    EXPECT_GT(savedValue(config, "/CONFIG/Qor/SoundCapture/SampleSize").toInt(), 0);
}

// A damaged encoder count must neither hold up the start nor keep the
// program from ending; a termination during the start ends it too.
TEST(SendrixProgram, HugeEncoderCountStartsAtOnceAndEndsOnTermination)
{
    // Runs the scenario twice: with false it waits for initialization and checks timing, log and
    // exit; with true it sends SIGTERM right after the process starts.
    for (const bool duringStart : {false, true}) {
        QTemporaryDir root;
        // A count of one hundred million with no encoder entries at all.
        writeFileAtomically(root.filePath(QStringLiteral("sendrix.xml")),
                            "<CONFIG><Qor><Encoders><Count>100000000</Count></Encoders></Qor>"
                            "</CONFIG>");
        test::PrivateSessionBus bus;
        QProcess sendrix;
        // The timer starts before the process does, so the measured time includes process
        // start-up.
        QElapsedTimer started;
        started.start();
        startSendrix(sendrix, bus, root, root.path());
        if (duringStart) {
            sendrix.terminate();
            EXPECT_TRUE(sendrix.waitForFinished(10000)) << "still running after SIGTERM";
            // In the early-termination round only ending within ten seconds is checked, not the
            // exit status or code.
            continue;
        }
        const QString log = root.filePath(QStringLiteral("sendrix.log"));
        ASSERT_TRUE(waitForLogLine(log, "> Sendrix initialized.\r\n"));
        const qint64 startMs = started.elapsed();
        // The start time is printed to the test output so slow starts can be seen even when under
        // the limit.
        std::printf("started in %lld ms\n", static_cast<long long>(startMs));
        EXPECT_LT(startMs, 10000);
        EXPECT_TRUE(readWholeFile(log).contains("Encoder count 100000000 refused"));
        sendrix.terminate();
        ASSERT_TRUE(sendrix.waitForFinished(10000)) << "still running after SIGTERM";
        EXPECT_EQ(sendrix.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(sendrix.exitCode(), 0);
    }
}

// Runs a tool and returns what it wrote on both channels; empty when it
// could not run.
QString toolOutput(const QString& program, const QStringList& arguments)
{
    // Merged channels put the tool's error text into the same string; a tool that cannot start or
    // runs past 60 seconds gives an empty string, which makes the later contains checks fail.
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(program, arguments);
    if (!tool.waitForFinished(60000))
        return {};
    return QString::fromLocal8Bit(tool.readAll());
}

QFileInfoList archives(const QTemporaryDir& root)
{
    // Lists regular files ending in .ogg in the root's archive folder; the list is empty while
    // that folder does not exist.
    return QDir(root.filePath(QStringLiteral("archive")))
        .entryInfoList({QStringLiteral("*.ogg")}, QDir::Files);
}

// An MP3 entry with a server type this version does not know, before an Ogg
// encoder that archives: Sendrix starts, the archive grows and plays, the
// log names the entry, and the entry is saved back as it was.
TEST(SendrixProgram, AnEncoderEntryThatCannotLoadLeavesTheOthersRunning)
{
    QTemporaryDir root;
    // Kept as one string so the saved entry can be compared byte for byte below: element order and
    // text must come back unchanged.
    const QString badEntry =
        "<PluginGUID>{BCD4936B-F79E-44CB-8EFA-84A319D3F3A6}</PluginGUID><InstanceID>0</InstanceID>"
        "<Format>MP3 (Normal)</Format><ServerType>7</ServerType><AutoStart>-1</AutoStart>"
        "<AutoStartTime>1</AutoStartTime><Streamer7><host>radio.example</host></Streamer7>";
    writeFileAtomically(
        root.filePath(QStringLiteral("sendrix.xml")),
        ("<CONFIG><Qor><AutoStart>-1</AutoStart><Encoders><Count>2</Count><Encoder0>" + badEntry +
         "</Encoder0><Encoder1><PluginGUID>{D8B3E954-9175-414D-B92E-F2F21AC4F2A8}</PluginGUID>"
         "<InstanceID>0</InstanceID><NoServer>-1</NoServer><MustArchiveStream>-1"
         "</MustArchiveStream><AutoStart>-1</AutoStart><AutoStartTime>1</AutoStartTime>"
         "<FileSink><Filename>good.ogg</Filename><SplitType>0</SplitType></FileSink>"
         "</Encoder1></Encoders></Qor></CONFIG>")
            .toUtf8());
    test::PrivateSessionBus bus;
    QProcess sendrix;
    // The environment is built here rather than through startSendrix because KELVO_CAPTURE_PCM is
    // added for this test only.
    QProcessEnvironment env = bus.clientEnvironment();
    env.insert(QStringLiteral("KELVO_ROOT"), root.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("KELVO_CAPTURE_PCM"), QStringLiteral("tone:440,660"));
    sendrix.setProcessEnvironment(env);
    sendrix.setWorkingDirectory(root.path());
    sendrix.setProcessChannelMode(QProcess::ForwardedChannels);
    sendrix.start(QStringLiteral(KELVO_SENDRIX), {});
    ASSERT_TRUE(sendrix.waitForStarted(30000));

    const QString log = root.filePath(QStringLiteral("sendrix.log"));
    ASSERT_TRUE(waitForLogLine(log, "> Sendrix initialized.\r\n"))
        << readWholeFile(log).constData();
    EXPECT_TRUE(readWholeFile(log).contains(
        "Encoders: Encoder entry 0 (MP3 (Normal)) disabled, its settings kept as they are: "
        "Encoder: Unkown server type"))
        << readWholeFile(log).constData();
    // The archive appears and grows.
    qint64 first = 0;
    // First poll: up to 400 rounds of 50 ms, about 20 seconds, until an archive exists with a size
    // above zero; a zero-sized file keeps it polling.
    for (int i = 0; i < 400 && first == 0; ++i) {
        QThread::msleep(50);
        if (!archives(root).isEmpty())
            first = archives(root).first().size();
    }
    ASSERT_GT(first, 0) << "no archive";
    bool grew = false;
    // Second poll: up to another 20 seconds until the first archive is larger than the first size
    // seen.
    for (int i = 0; i < 400 && !grew; ++i) {
        QThread::msleep(50);
        grew = archives(root).first().size() > first;
    }
    EXPECT_TRUE(grew);
    // An extra 1.5 seconds of recording before termination, so the decoded duration can exceed one
    // second.
    QThread::msleep(1500);
    terminateSendrix(sendrix);

    const QFileInfoList made = archives(root);
    // Exactly one archive must exist, so the failing entry produced no file of its own.
    ASSERT_EQ(made.size(), 1);
    // With flat output ffprobe prints lines such as format.duration="3.2", which the parsing below
    // relies on.
    const QString decoded =
        toolOutput(QStringLiteral("ffprobe"),
                   {"-v", "error", "-show_entries", "stream=codec_name:format=duration", "-of",
                    "flat", made.first().filePath()});
    EXPECT_TRUE(decoded.contains("codec_name=\"vorbis\"")) << decoded.toStdString();
    bool isNumber = false;
    const double seconds =
        decoded.section("format.duration=\"", 1).section('"', 0, 0).toDouble(&isNumber);
    EXPECT_TRUE(isNumber && seconds > 1.0) << decoded.toStdString();

    pugi::xml_document saved;
    ASSERT_TRUE(saved.load_file(QFile::encodeName(root.filePath("sendrix.xml")).constData()));
    std::ostringstream entry;
    // The entry's children are printed raw, without indent or line breaks, and concatenated so the
    // result can equal badEntry exactly.
    for (const pugi::xml_node node :
         saved.select_node("/CONFIG/Qor/Encoders/Encoder0").node().children())
        node.print(entry, "", pugi::format_raw);
    EXPECT_EQ(QString::fromStdString(entry.str()), badEntry);
    // The count stays 2, so the disabled entry is kept in the saved list.
    EXPECT_EQ(savedValue(root.filePath("sendrix.xml"), "/CONFIG/Qor/Encoders/Count"), "2");
}

// The Live365 API's address is a setting: pointed at a loopback fake, the
// Live365 encoder asks it, and the addresses stay in the settings file.
TEST(SendrixProgram, TheLive365ApiIsWhereTheSettingsSay)
{
    // The fake server answers every request with the same XML error reply; the test only looks at
    // what was asked of it.
    test::HttpTestServer api([](const QByteArray&) {
        return QByteArray("HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\n\r\n<Live365_API_Response>"
                          "<Code>401</Code><Reason>Not this member</Reason>"
                          "</Live365_API_Response>");
    });
    QTemporaryDir root;
    // The loopback address with the server's port is written into the settings as the API address.
    const QString address = QStringLiteral("http://127.0.0.1:%1").arg(api.port());
    writeFileAtomically(
        root.filePath(QStringLiteral("sendrix.xml")),
        ("<CONFIG><Qor><Services><Live365Api>" + address +
         "</Live365Api></Services><Encoders><Count>1</Count><Encoder0>"
         "<PluginGUID>{BCD4936B-F79E-44CB-8EFA-84A319D3F3A6}</PluginGUID>"
         "<ServerType>1</ServerType><AutoStart>-1</AutoStart><AutoStartTime>1</AutoStartTime>"
         "<Streamer1><username>member7</username></Streamer1></Encoder0></Encoders></Qor>"
         "</CONFIG>")
            .toUtf8());
    test::PrivateSessionBus bus;
    QProcess sendrix;
    startSendrix(sendrix, bus, root, root.path());
    // Scans every recorded request for a GET whose path and first query parameter name the
    // configured member; parameters after the & are not checked.
    const auto asked = [&] {
        for (const QByteArray& request : api.requests())
            if (request.startsWith("GET /cgi-bin/api_live.cgi?member_name=member7&"))
                return true;
        return false;
    };
    // Polls up to about 20 seconds; asked() is evaluated once more afterwards for the result.
    for (int i = 0; i < 400 && !asked(); ++i)
        QThread::msleep(50);
    EXPECT_TRUE(asked()) << readWholeFile(root.filePath("sendrix.log")).constData();
    terminateSendrix(sendrix);
    const QString config = root.filePath(QStringLiteral("sendrix.xml"));
    EXPECT_EQ(savedValue(config, "/CONFIG/Qor/Services/Live365Api"), address);
    // A directory setting absent from the input is saved with its default value.
    EXPECT_EQ(savedValue(config, "/CONFIG/Qor/Services/Directory"), "http://www.tunefold.example");
}

// The bus starts Sendrix with its own environment: no suite root, another
// configuration folder. Registered from a suite root, it runs on that root
// whoever asks the bus for it.
TEST(SendrixProgram, StartedThroughTheBusItRunsOnTheRootItWasRegisteredFrom)
{
    QTemporaryDir root;
    QTemporaryDir busConfig;
    // The bus daemon gets its own environment without a suite root or outer bus address and with a
    // separate config home, so anything a bus-started program writes by default would land in
    // busConfig, which is checked below.
    QProcessEnvironment busEnvironment = QProcessEnvironment::systemEnvironment();
    busEnvironment.remove(QStringLiteral("KELVO_ROOT"));
    busEnvironment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    busEnvironment.insert(QStringLiteral("XDG_CONFIG_HOME"), busConfig.path());
    busEnvironment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    test::PrivateSessionBus bus(busEnvironment);

    // A studio of the station registers and calls from the suite root.
    QProcessEnvironment studio = bus.clientEnvironment();
    studio.insert(QStringLiteral("KELVO_ROOT"), root.path());
    QProcess registration;
    registration.setProcessEnvironment(studio);
    // Registration runs with the suite root in its environment and must exit with code 0 before
    // the bus is asked for the service.
    registration.start(QStringLiteral(KELVO_SENDRIX), {QStringLiteral("/REGSERVER")});
    ASSERT_TRUE(registration.waitForFinished(30000));
    ASSERT_EQ(registration.exitCode(), 0);

    QDBusConnection connection = bus.connect(QStringLiteral("studio"));
    // Nothing has started the program yet, so this call relies on the bus starting it; the
    // argument is URL-style, and %20 must reach the log as a space.
    const QDBusMessage reply =
        connection.call(QDBusMessage::createMethodCall("org.kelvo.Sendrix", "/SendrixCom",
                                                       "org.kelvo.Sendrix.SendrixCom", "SongChange")
                            << QStringLiteral("&artist=Bus%20Band&title=Started"),
                        QDBus::Block, 30000);
    ASSERT_NE(reply.type(), QDBusMessage::ErrorMessage) << reply.errorMessage().toStdString();

    const QString log = root.filePath(QStringLiteral("sendrix.log"));
    EXPECT_TRUE(waitForLogLine(log, "Song change: Bus Band - Started"))
        << readWholeFile(log).constData();
    // The default log location under the bus's config home must not have been used.
    EXPECT_FALSE(QFileInfo::exists(busConfig.filePath(QStringLiteral("kelvo/sendrix.log"))));

    // The test holds no QProcess for a bus-started program, so its process id comes from the bus
    // to send SIGTERM.
    const QDBusReply<uint> pid =
        connection.interface()->servicePid(QStringLiteral("org.kelvo.Sendrix"));
    ASSERT_TRUE(pid.isValid());
    ::kill(pid_t(pid.value()), SIGTERM);
    EXPECT_TRUE(waitForLogLine(log, "> Shutting down...\r\n"));
    // Waits up to about 10 seconds for the name to leave the bus before checking the settings
    // file; the end of the wait itself is not asserted.
    for (int i = 0; i < 200 && connection.interface()->isServiceRegistered("org.kelvo.Sendrix");
         ++i)
        QThread::msleep(50);
    EXPECT_TRUE(QFileInfo::exists(root.filePath(QStringLiteral("sendrix.xml"))));
}

// Without a display Sendrix says so once, in its log and on its error
// output, and ends like any failed start, where Qt would abort.
TEST(SendrixProgram, WithoutADisplayItSaysSoAndEnds)
{
    QTemporaryDir root;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KELVO_ROOT"), root.path());
    // Forces the xcb platform and removes both display variables so the start must fail for lack
    // of a display; XDG_DATA_HOME is moved into the root as well.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("data")));
    QProcess sendrix;
    sendrix.setProcessEnvironment(env);
    sendrix.start(QStringLiteral(KELVO_SENDRIX), {QStringLiteral("/AUTOMATION")});
    ASSERT_TRUE(sendrix.waitForFinished(30000));
    EXPECT_EQ(sendrix.exitStatus(), QProcess::NormalExit);
    // Exit code 1 with a normal exit status: the program ended on its own rather than aborting.
    EXPECT_EQ(sendrix.exitCode(), 1);
    const QString said = QString::fromLocal8Bit(sendrix.readAllStandardError());
    // Standard error must hold exactly this one line, prefixed with the program name.
    EXPECT_EQ(said, "sendrix: Sendrix cannot start: no display to show its window on (DISPLAY "
                    "is not set)\n");
    const QByteArray logged = readWholeFile(root.filePath(QStringLiteral("sendrix.log")));
    // The message must appear exactly once in the log, so it is not repeated on the way out.
    EXPECT_EQ(logged.count("Sendrix cannot start: no display"), 1) << logged.constData();
}

} // namespace
} // namespace kelvo
