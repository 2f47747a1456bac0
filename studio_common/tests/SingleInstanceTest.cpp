/*
 * Tests SingleInstanceGuard by running the probe program KELVO_INSTANCE_PROBE as child processes,
 * one per started copy, and reading whether each prints "running guarded". A second copy of the
 * same program must exit at once with code 0 and no output. A different program must still start,
 * and a copy killed with SIGKILL must not keep the next one out.
 */
#include "studio_common/SingleInstanceGuard.h"

#include <QProcess>
#include <gtest/gtest.h>
#include <memory>

namespace kelvo {
namespace {

std::unique_ptr<QProcess> startProbe(const QString& program)
{
    auto process = std::make_unique<QProcess>();
    process->start(QStringLiteral(KELVO_INSTANCE_PROBE), {program});
    EXPECT_TRUE(process->waitForStarted(10000));
    return process;
}

// Waits for the probe's first line; empty when it ended without one.
QString firstLine(QProcess& process)
{
    // Loops until a whole line is buffered; it gives up when the probe has ended or no output
    // arrives within 20 seconds, and readLine then yields an empty text.
    while (!process.canReadLine()) {
        if (process.state() == QProcess::NotRunning || !process.waitForReadyRead(20000))
            break;
    }
    return QString::fromUtf8(process.readLine()).trimmed();
}

void finish(QProcess& process)
{
    // Closing the probe's input is the only signal these tests send to end it; the assert fails
    // the caller if the probe has not ended after 20 seconds.
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(20000));
}

TEST(SingleInstanceGuard, SecondCopyExitsSilentlyWhileTheFirstRuns)
{
    auto first = startProbe("tessaly");
    ASSERT_EQ(firstLine(*first), "running guarded");

    auto second = startProbe("tessaly");
    ASSERT_TRUE(second->waitForFinished(20000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_TRUE(second->readAllStandardOutput().isEmpty()) << "a refused start shows nothing";

    auto other = startProbe("quillon");
    EXPECT_EQ(firstLine(*other), "running guarded") << "each program has its own name";
    finish(*other);
    finish(*first);
}

TEST(SingleInstanceGuard, CopyKilledHardNeverBlocksTheNextStart)
{
    auto first = startProbe("pomwall");
    ASSERT_EQ(firstLine(*first), "running guarded");
    first->kill(); // SIGKILL
    ASSERT_TRUE(first->waitForFinished(20000));

    auto next = startProbe("pomwall");
    EXPECT_EQ(firstLine(*next), "running guarded");
    finish(*next);
}

TEST(SingleInstanceGuard, ProgramsUseTheirOwnNames)
{
    // Each lock name is "KELVO" followed by the program name in capitals.
    EXPECT_EQ(SingleInstanceGuard::lockName(StudioProgram::Tessaly), "KELVOTESSALY");
    EXPECT_EQ(SingleInstanceGuard::lockName(StudioProgram::Pomwall), "KELVOPOMWALL");
    EXPECT_EQ(SingleInstanceGuard::lockName(StudioProgram::Runorder), "KELVORUNORDER");
    EXPECT_EQ(SingleInstanceGuard::lockName(StudioProgram::Shelfmark), "KELVOSHELFMARK");
    EXPECT_EQ(SingleInstanceGuard::lockName(StudioProgram::Quillon), "KELVOQUILLON");
    EXPECT_EQ(SingleInstanceGuard::lockName(StudioProgram::Wirrel), "KELVOWIRREL");
}

} // namespace
} // namespace kelvo
