/*
 * Starts the built program as a child process on a temporary suite root, each run on a private
 * session bus and with the offscreen Qt platform, so tests can run side by side without a display.
 * Each test waits for the "initialized" log line, ends the program with a termination signal and
 * then inspects the log, the settings file, its permissions and the window settings. The tests
 * cover a fresh root, hand-edited values that do not convert, and an encoder count too large to
 * build, which must neither delay the start nor stop the program from ending on termination.
 */
#include "platform/core/AtomicFile.h"
#include "platform/core/IniFile.h"
#include "testsupport/PrivateSessionBus.h"
#include "testsupport/TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <sys/stat.h>

namespace kelvo {
namespace {

bool waitForLogLine(const QString& log, const QByteArray& line)
{
    // Polls up to 600 times 50 ms, about 30 s; the log may not exist yet at first, so its
    // existence is checked before each read.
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
    QProcessEnvironment env = bus.clientEnvironment();
    env.insert(QStringLiteral("KELVO_ROOT"), root.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    sendrix.setProcessEnvironment(env);
    sendrix.setWorkingDirectory(workingFolder);
    // The child's output is forwarded to the test's own output.
    sendrix.setProcessChannelMode(QProcess::ForwardedChannels);
    sendrix.start(QStringLiteral(KELVO_SENDRIX), {});
    ASSERT_TRUE(sendrix.waitForStarted(30000));
}

// Ends the program the way a log-out ends it.
void terminateSendrix(QProcess& sendrix)
{
    // On Unix, QProcess::terminate sends SIGTERM; a normal exit with code 0 shows the program
    // treated the signal as an orderly shutdown.
    sendrix.terminate();
    ASSERT_TRUE(sendrix.waitForFinished(30000));
    EXPECT_EQ(sendrix.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(sendrix.exitCode(), 0);
}

// The value saved at a path of the settings file.
QString savedValue(const QString& config, const char* xpath)
{
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_file(QFile::encodeName(config).constData()));
    // A path that matches nothing yields an empty node, whose text is an empty string, so a
    // missing key fails the number check.
    return QString::fromUtf8(doc.select_node(xpath).node().text().get());
}

TEST(SendrixProgram, FreshSuiteRootStartAndTerminateKeepEverythingInTheSuiteRoot)
{
    QTemporaryDir root;
    QTemporaryDir workingFolder;
    test::PrivateSessionBus bus;
    QProcess sendrix;
    startSendrix(sendrix, bus, root, workingFolder.path());

    const QString log = root.filePath(QStringLiteral("sendrix.log"));
    ASSERT_TRUE(waitForLogLine(log, "> Sendrix initialized.\r\n"));
    terminateSendrix(sendrix);

    // Splitting on LF leaves the CR at the end of each line.
    const QList<QByteArray> lines = readWholeFile(log).split('\n');
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines[0], QByteArray("Kelvo v2.6.0\r"));
    EXPECT_TRUE(lines[1].startsWith("Log file created on "));
    EXPECT_EQ(lines[2], QByteArray(" \r"));
    EXPECT_TRUE(lines[3].endsWith("> Sendrix initialized.\r"));
    EXPECT_TRUE(lines[4].endsWith("> Shutting down...\r"));

    const QString config = root.filePath(QStringLiteral("sendrix.xml"));
    const QByteArray xml = readWholeFile(config);
    EXPECT_TRUE(xml.contains("<CONFIG application=\"Qor\" version=\"\">"));
    EXPECT_TRUE(xml.contains("<Qor>"));
    EXPECT_TRUE(xml.contains("<GUI>"));
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(config).constData(), &st), 0);
    // The settings file must be readable and writable by its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    IniFile gui(root.filePath(QStringLiteral("sendrix.gui.ini")));
    EXPECT_TRUE(gui.hasKey(QStringLiteral("foKelvoSendrix"), QStringLiteral("Left")));
    EXPECT_TRUE(gui.hasKey(QStringLiteral("foKelvoSendrix"), QStringLiteral("Top")));

    // Every file went into the suite root and none into the working folder.
    EXPECT_TRUE(QDir(workingFolder.path()).isEmpty());
}

// Hand-edited values that do not convert: the program runs on the defaults,
// names each key in the log and saves proper values back.
TEST(SendrixProgram, ValuesThatDoNotConvertAreLoggedAndSavedBackAsDefaults)
{
    QTemporaryDir root;
    const QString config = root.filePath(QStringLiteral("sendrix.xml"));
    // Three integer keys hold values that do not convert to numbers.
    writeFileAtomically(config, "<CONFIG><Qor><AutoStart>perhaps</AutoStart>"
                                "<SoundCapture><SampleSize>abc</SampleSize></SoundCapture>"
                                "<Encoders><Count>1</Count><Encoder0>"
                                "<PluginGUID>{D8B3E954-9175-414D-B92E-F2F21AC4F2A8}</PluginGUID>"
                                "<AutoStartTime>five</AutoStartTime>"
                                "</Encoder0></Encoders></Qor></CONFIG>");
    test::PrivateSessionBus bus;
    QProcess sendrix;
    startSendrix(sendrix, bus, root, root.path());
    const QString log = root.filePath(QStringLiteral("sendrix.log"));
    ASSERT_TRUE(waitForLogLine(log, "> Sendrix initialized.\r\n"));
    terminateSendrix(sendrix);

    const QByteArray logged = readWholeFile(log);
    for (const char* key :
         {"/CONFIG/Qor/AutoStart is not", "/CONFIG/Qor/SoundCapture/SampleSize is not",
          "/CONFIG/Qor/Encoders/Encoder0/AutoStartTime is not"})
        EXPECT_TRUE(logged.contains(key)) << key << "\n" << logged.constData();
    for (const char* path : {"/CONFIG/Qor/AutoStart", "/CONFIG/Qor/SoundCapture/SampleSize",
                             "/CONFIG/Qor/Encoders/Encoder0/AutoStartTime"}) {
        bool isNumber = false;
        // Each key must have been saved back as a number.
        savedValue(config, path).toInt(&isNumber);
        EXPECT_TRUE(isNumber) << path << " = " << qPrintable(savedValue(config, path));
    }
    EXPECT_GT(savedValue(config, "/CONFIG/Qor/SoundCapture/SampleSize").toInt(), 0);
}

// A damaged encoder count must neither hold up the start nor keep the
// program from ending; a termination during the start ends it too.
TEST(SendrixProgram, HugeEncoderCountStartsAtOnceAndEndsOnTermination)
{
    // One run waits for the start and times it; the other terminates at once, while the start may
    // still be running.
    for (const bool duringStart : {false, true}) {
        QTemporaryDir root;
        writeFileAtomically(root.filePath(QStringLiteral("sendrix.xml")),
                            "<CONFIG><Qor><Encoders><Count>100000000</Count></Encoders></Qor>"
                            "</CONFIG>");
        test::PrivateSessionBus bus;
        QProcess sendrix;
        QElapsedTimer started;
        started.start();
        startSendrix(sendrix, bus, root, root.path());
        if (duringStart) {
            sendrix.terminate();
            EXPECT_TRUE(sendrix.waitForFinished(10000)) << "still running after SIGTERM";
            // Each pass has its own temporary root, removed when the iteration ends.
            continue;
        }
        const QString log = root.filePath(QStringLiteral("sendrix.log"));
        ASSERT_TRUE(waitForLogLine(log, "> Sendrix initialized.\r\n"));
        const qint64 startMs = started.elapsed();
        std::printf("started in %lld ms\n", static_cast<long long>(startMs));
        // The start must take under 10 s, despite the count.
        EXPECT_LT(startMs, 10000);
        EXPECT_TRUE(readWholeFile(log).contains("Encoder count 100000000 refused"));
        sendrix.terminate();
        ASSERT_TRUE(sendrix.waitForFinished(10000)) << "still running after SIGTERM";
        EXPECT_EQ(sendrix.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(sendrix.exitCode(), 0);
    }
}

} // namespace
} // namespace kelvo
