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

// The probe run as it would run on an NFS mount without a lock service:
// strace refuses its every fcntl with ENOLCK.
QStringList withoutLocks(const QStringList& probeArgs)
{
    const QStringList strace = {"-f", "-qq", "-o", "/dev/null", "-e", "trace=fcntl"};
    return strace + QStringList{"-e", "inject=fcntl:error=ENOLCK", kProbe} + probeArgs;
}

// What every program does first: it finds the suite root (KELVO_ROOT).
void startAProgram()
{
    SuiteRoot::fromEnvironment();
}

// Starts a probe that writes target and holds the file until told: as it
// runs, or where the file system keeps no locks.
void startHolding(QProcess& writer, const QString& target, bool withLocks = true)
{
    if (withLocks)
        writer.start(kProbe, {target, "hold"});
    else
        writer.start("strace", withoutLocks({target, "hold"}));
    ASSERT_TRUE(writer.waitForReadyRead(30000)) << writer.readAllStandardError().toStdString();
    ASSERT_EQ(writer.readLine(), "held\n");
}

// The live writer of PosSettings.ini goes on: its file lands, and the
// killed writer of rotation.dat left nothing.
void finishTheLiveWriter(QProcess& live, const QString& root)
{
    live.write("\n");
    live.closeWriteChannel();
    ASSERT_TRUE(live.waitForFinished(30000));
    EXPECT_EQ(live.exitCode(), 0) << live.readAllStandardError().toStdString();
    EXPECT_EQ(readWholeFile(root + "/PosSettings.ini"), "held contents");
    EXPECT_FALSE(QFile::exists(root + "/rotation.dat"));
    EXPECT_EQ(tempsIn(root), "");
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
    startHolding(live, root + "/PosSettings.ini");
    startHolding(killed, root + "/rotation.dat");
    ::kill(pid_t(killed.processId()), SIGKILL);
    ASSERT_TRUE(killed.waitForFinished(30000));
    ASSERT_NE(tempsIn(root, "rotation.dat"), "");
    const std::string liveFile = tempsIn(root, "PosSettings.ini");
    ASSERT_NE(liveFile, "");

    startAProgram();
    EXPECT_EQ(tempsIn(root), liveFile);
    finishTheLiveWriter(live, root);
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

// Settings written where the file system refuses every lock land, one after
// another, and leave no temporary file.
TEST(LocklessFileSystem, WritesLandAndLeaveNoTemporaryFile)
{
    if (QStandardPaths::findExecutable("strace").isEmpty())
        GTEST_SKIP() << "strace is not installed";
    const QString root = test::suiteRoot();
    writeFileAtomically(root + "/Kelvo.ini", "before");
    QProcess writer;
    writer.start("strace", withoutLocks({root + "/Kelvo.ini", "loop", "20"}));
    ASSERT_TRUE(writer.waitForFinished(60000));
    EXPECT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().toStdString();
    EXPECT_EQ(readWholeFile(root + "/Kelvo.ini"), "round 20");
    EXPECT_EQ(tempsIn(root), "");
}

// Writers where the file system refuses every lock: a start, whether its own
// locks fail or work, removes a killed writer's file but never a live one's,
// which becomes its target.
TEST(LocklessFileSystem, AStartRemovesAKilledWritersFileButNeverALiveWritersFile)
{
    if (QStandardPaths::findExecutable("strace").isEmpty())
        GTEST_SKIP() << "strace is not installed";
    const QString root = test::suiteRoot();
    QProcess live;
    QProcess killed;
    startHolding(live, root + "/PosSettings.ini", false);
    startHolding(killed, root + "/rotation.dat", false);
    // The probe runs under strace: its pid is the one its file's name holds.
    const QString killedFile = QString::fromStdString(tempsIn(root, "rotation.dat"));
    const pid_t probe = pid_t(killedFile.section(".tmp-", 1).section('@', 0, 0).toInt());
    ASSERT_GT(probe, 0) << killedFile.toStdString();
    ::kill(probe, SIGKILL);
    ASSERT_TRUE(killed.waitForFinished(30000));
    const std::string liveFile = tempsIn(root, "PosSettings.ini");
    ASSERT_NE(liveFile, "");

    QProcess start;
    start.start("strace", withoutLocks({root, "start"}));
    ASSERT_TRUE(start.waitForFinished(30000));
    EXPECT_EQ(start.exitCode(), 0) << start.readAllStandardError().toStdString();
    EXPECT_EQ(tempsIn(root), liveFile);
    startAProgram();
    EXPECT_EQ(tempsIn(root), liveFile);
    finishTheLiveWriter(live, root);
}

} // namespace
} // namespace kelvo
