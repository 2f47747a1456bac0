#include "platform/core/AtomicFile.h"
#include "platform/core/SuiteRoot.h"
#include "testsupport/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <map>

namespace kelvo {
namespace {

const QString kProbe = QStringLiteral(KELVO_ATOMIC_WRITE_PROBE);
// What strace follows, wide enough to see every step of a write.
const QString kTraced = QStringLiteral("trace=%file,%desc");

// The temporary files in a folder, by name, as one text.
std::string tempsIn(const QString& folder, const QString& target = QStringLiteral("*"))
{
    return QDir(folder)
        .entryList({target + QStringLiteral(".tmp-*")}, QDir::Files | QDir::Hidden)
        .join(' ')
        .toStdString();
}

// What every program does first: it finds the suite root (KELVO_ROOT).
void startAProgram()
{
    SuiteRoot::fromEnvironment();
}

// One system call of a write: its name and how many calls of that name the
// process had made by then, as strace counts them for a kill.
struct Step
{
    QString call;
    int occurrence;
};

// The steps of the probe's write, from the creation of its temporary file
// to the close after the rename, as strace sees a run left alone.
std::vector<Step> stepsOfAWrite(const QString& target, const QString& bytes)
{
    QTemporaryFile log;
    EXPECT_TRUE(log.open());
    QProcess run;
    run.start("strace",
              {"-qq", "-o", log.fileName(), "-e", kTraced, kProbe, target, "once", bytes});
    EXPECT_TRUE(run.waitForFinished(60000));
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    std::map<QString, int> seen;
    std::vector<Step> steps;
    bool renamed = false;
    for (const QByteArray& line : log.readAll().split('\n')) {
        const QString call = QString::fromLatin1(line.left(line.indexOf('(')));
        if (call.isEmpty() || !line.contains('('))
            continue;
        const int occurrence = ++seen[call];
        if (steps.empty() && !line.contains(".tmp-"))
            continue;
        steps.push_back({call, occurrence});
        renamed = renamed || call.startsWith("rename");
        if (renamed && call == "close")
            break;
    }
    return steps;
}

// A writer killed (by strace, at the entry of a system call) at each step of
// writing a settings file: the file is its old or its new self, and the next
// program to start removes the temporary file the kill left.
TEST(KilledWriter, AKillAtEachStepLeavesTheOldOrNewFileAndNoTemporaryFileAfterTheNextStart)
{
    if (QStandardPaths::findExecutable("strace").isEmpty())
        GTEST_SKIP() << "strace is not installed";
    const QString root = test::suiteRoot();
    const QString target = root + "/SafeRecovery.ini";
    const QByteArray before("NO\r\n");
    // Three buffers' worth: the data reach the file in several writes.
    const int size = 3 * (1 << 20) + 1000;
    const std::vector<Step> steps = stepsOfAWrite(root + "/dry-run.ini", QString::number(size));
    ASSERT_GE(steps.size(), 8u) << "create, lock, writes, sync, rename, close";
    QFile::remove(root + "/dry-run.ini");

    int leftBehind = 0;
    for (const Step& step : steps) {
        const QString at = QString("%1 #%2").arg(step.call).arg(step.occurrence);
        SCOPED_TRACE(at.toStdString());
        writeFileAtomically(target, before);
        QProcess writer;
        writer.start("strace",
                     {"-qq", "-o", "/dev/null", "-e", kTraced, "-e",
                      QString("inject=%1:signal=KILL:when=%2").arg(step.call).arg(step.occurrence),
                      kProbe, target, "once", QString::number(size)});
        ASSERT_TRUE(writer.waitForFinished(60000));
        EXPECT_TRUE(writer.exitStatus() == QProcess::CrashExit || writer.exitCode() != 0)
            << "the writer was killed";
        const QByteArray now = readWholeFile(target);
        EXPECT_TRUE(now == before || now == QByteArray(size, 'n')) << now.size() << " bytes";
        leftBehind += int(!tempsIn(root).empty());

        startAProgram();
        EXPECT_EQ(tempsIn(root), "");
    }
    EXPECT_GE(leftBehind, int(steps.size()) - 3) << "most kills left a temporary file";
    std::printf("kills at %d steps of a write, %d of them left a temporary file for the next "
                "start\n",
                int(steps.size()), leftBehind);
}

// One program writes its settings while others start: a killed writer's
// file goes, the live writer's file stays and becomes its target.
TEST(KilledWriter, AStartRemovesAKilledWritersFileButNeverALiveWritersFile)
{
    const QString root = test::suiteRoot();
    QProcess live;
    QProcess killed;
    live.start(kProbe, {root + "/PosSettings.ini", "hold"});
    killed.start(kProbe, {root + "/rotation.dat", "hold"});
    for (QProcess* writer : {&live, &killed}) {
        ASSERT_TRUE(writer->waitForReadyRead(30000));
        ASSERT_EQ(writer->readLine(), "held\n");
    }
    ::kill(pid_t(killed.processId()), SIGKILL);
    ASSERT_TRUE(killed.waitForFinished(30000));
    ASSERT_NE(tempsIn(root, "rotation.dat"), "");
    const std::string liveFile = tempsIn(root, "PosSettings.ini");
    ASSERT_NE(liveFile, "");

    startAProgram();
    EXPECT_EQ(tempsIn(root), liveFile);

    live.write("\n");
    live.closeWriteChannel();
    ASSERT_TRUE(live.waitForFinished(30000));
    EXPECT_EQ(live.exitCode(), 0) << live.readAllStandardError().toStdString();
    EXPECT_EQ(readWholeFile(root + "/PosSettings.ini"), "held contents");
    EXPECT_FALSE(QFile::exists(root + "/rotation.dat"));
    EXPECT_EQ(tempsIn(root), "");
}

// Programs that start again and again while another writes its settings
// over and over never take a file from under it: every write lands.
TEST(KilledWriter, StartsBesideAWriterNeverTakeItsFile)
{
    const QString root = test::suiteRoot();
    QProcess writer;
    writer.start(kProbe, {root + "/sendrix.xml", "loop", "400"});
    ASSERT_TRUE(writer.waitForStarted(30000));
    int starts = 0;
    while (!writer.waitForFinished(0)) {
        startAProgram();
        ++starts;
    }
    EXPECT_EQ(writer.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().toStdString();
    EXPECT_EQ(readWholeFile(root + "/sendrix.xml"), "round 400");
    EXPECT_EQ(tempsIn(root), "");
    EXPECT_GT(starts, 0);
}

} // namespace
} // namespace kelvo
