#include "platform/core/AtomicFile.h"
#include "platform/core/IniFile.h"
#include "testsupport/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace kelvo {
namespace {

bool waitForLogLine(const QString& log, const QByteArray& line)
{
    for (int i = 0; i < 600; ++i) {
        if (QFile::exists(log) && readWholeFile(log).contains(line))
            return true;
        QThread::msleep(50);
    }
    return false;
}

// The real program on a fresh suite root, started from an unrelated working
// folder and ended the way a log-out ends it.
TEST(SendrixProgram, FreshSuiteRootStartAndTerminateKeepEverythingInTheSuiteRoot)
{
    QTemporaryDir root;
    QTemporaryDir workingFolder;
    QProcess sendrix;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KELVO_ROOT"), root.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    sendrix.setProcessEnvironment(env);
    sendrix.setWorkingDirectory(workingFolder.path());
    sendrix.setProcessChannelMode(QProcess::ForwardedChannels);
    sendrix.start(QStringLiteral(KELVO_SENDRIX), {});
    ASSERT_TRUE(sendrix.waitForStarted(30000));

    const QString log = root.filePath(QStringLiteral("sendrix.log"));
    ASSERT_TRUE(waitForLogLine(log, "> Sendrix initialized.\r\n"));
    sendrix.terminate();
    ASSERT_TRUE(sendrix.waitForFinished(30000));
    EXPECT_EQ(sendrix.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(sendrix.exitCode(), 0);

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
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    IniFile gui(root.filePath(QStringLiteral("sendrix.gui.ini")));
    EXPECT_TRUE(gui.hasKey(QStringLiteral("foKelvoSendrix"), QStringLiteral("Left")));
    EXPECT_TRUE(gui.hasKey(QStringLiteral("foKelvoSendrix"), QStringLiteral("Top")));

    EXPECT_TRUE(QDir(workingFolder.path()).isEmpty());
}

} // namespace
} // namespace kelvo
