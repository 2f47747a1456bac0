#include "testsupport/peers/IcecastServer.h"

#include "testsupport/TestEnvironment.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <linux/close_range.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kelvo::test {
namespace {

// The processes the calling thread started.
QByteArray childrenOfThisThread()
{
    QFile children(QStringLiteral("/proc/self/task/%1/children").arg(::syscall(SYS_gettid)));
    return children.open(QIODevice::ReadOnly) ? children.readAll().trimmed() : QByteArray();
}

bool runningProcess(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    // The state follows the name in parentheses; an ended child not yet
    // reaped is a zombie.
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close > 0 && line.size() > close + 2 && line.at(close + 2) != 'Z';
}

// A test process that dies without running its destructors (a crash, an
// abort) must not leave its server running: the server would hold the
// test runner's output open, and the runner would wait for it to its
// time-out.
TEST(IcecastServerTest, TheServerEndsWithATestProcessThatDies)
{
    const QString pidFile = suiteRoot() + QStringLiteral("/icecast.pid");
    QFile::remove(pidFile);
    EXPECT_EXIT(
        {
            // The death test's own pipe would otherwise pass to the server
            // and hold the test up for as long as the server runs.
            ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
            IcecastServer server;
            QFile file(pidFile);
            if (file.open(QIODevice::WriteOnly))
                file.write(childrenOfThisThread());
            file.close();
            std::_Exit(3);
        },
        testing::ExitedWithCode(3), "");
    QFile file(pidFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    bool isNumber = false;
    const pid_t server = pid_t(file.readAll().toInt(&isNumber));
    ASSERT_TRUE(isNumber && server > 0);
    const QDeadlineTimer deadline(30000);
    while (runningProcess(server) && !deadline.hasExpired())
        QThread::msleep(20);
    const bool ended = !runningProcess(server);
    if (!ended)
        ::kill(server, SIGKILL);
    EXPECT_TRUE(ended);
}

} // namespace
} // namespace kelvo::test
