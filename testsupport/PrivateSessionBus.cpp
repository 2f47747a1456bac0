/*
 * Runs a dbus-daemon of the test's own in session mode with a temporary XDG_DATA_HOME, reads the
 * address it prints, and hands out named connections and a client environment that point to it.
 * The destructor and endDaemon stop the daemon with terminate, then kill after 5 s; the destructor
 * first ends the programs the daemon activated, found through /proc as grandchildren of the
 * daemon. waitFor and pollFor run the Qt event loop until a condition holds or a time-out passes.
 */
#include "testsupport/PrivateSessionBus.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>
#include <csignal>
#include <stdexcept>
#include <sys/prctl.h>
#include <utility>

namespace kelvo::test {

namespace {

// The programs the bus started for a test run under a helper process of the
// bus each; they would outlive the bus and run on after the test.
QList<pid_t> childrenOf(qint64 parent)
{
    QList<pid_t> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool isPid = false;
        const pid_t pid = entry.toInt(&isPid);
        if (!isPid)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold blanks, the rest not;
        // one that ended and waits to be reaped is gone already.
        const QByteArray line = stat.readAll();
        // Splitting after the last ')' skips a name that may hold blanks; rest[0] is then the
        // state and rest[1] the parent pid, e.g. "42 (a b) S 7 ..." gives "S" and "7".
        const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (rest.size() > 1 && rest[0] != "Z" && rest[1].toLongLong() == parent)
            children.append(pid);
    }
    return children;
}

QList<pid_t> activatedPrograms(qint64 daemon)
{
    QList<pid_t> programs;
    // Two levels down: the daemon's children are its helpers, and their children the activated
    // programs.
    for (pid_t helper : childrenOf(daemon))
        programs += childrenOf(helper);
    return programs;
}

void endActivatedPrograms(qint64 daemon)
{
    // SIGTERM first, up to 5 s for them to leave, then SIGKILL for any left; each look rescans
    // /proc.
    for (pid_t pid : activatedPrograms(daemon))
        ::kill(pid, SIGTERM);
    QDeadlineTimer deadline(5000);
    while (!activatedPrograms(daemon).isEmpty() && !deadline.hasExpired())
        QThread::msleep(20);
    for (pid_t pid : activatedPrograms(daemon))
        ::kill(pid, SIGKILL);
}

} // namespace

PrivateSessionBus::PrivateSessionBus(QProcessEnvironment environment)
    : m_dataHome(QDir::tempPath() + QStringLiteral("/kelvo-bus-XXXXXX"))
{
    // Created before the daemon starts; activation files placed here are the ones the bus reads.
    QDir().mkpath(m_dataHome.path() + QStringLiteral("/dbus-1/services"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_dataHome.path());
    m_environment = environment;
    m_daemon.setProcessEnvironment(environment);
    // A process that ends without its destructor (a crash, a fuzz target's
    // finding) takes its bus with it.
    m_daemon.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--session"), QStringLiteral("--nofork"),
                    QStringLiteral("--print-address")});
    if (!m_daemon.waitForStarted(10000))
        throw std::runtime_error("dbus-daemon did not start");
    QDeadlineTimer deadline(20000);
    // --print-address writes the address as one line; the wait is bounded at 20 s, and an empty
    // read means no address came.
    while (!m_daemon.canReadLine() && !deadline.hasExpired())
        m_daemon.waitForReadyRead(100);
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    if (m_address.isEmpty())
        throw std::runtime_error("dbus-daemon printed no address");
}

PrivateSessionBus::~PrivateSessionBus()
{
    // Connections are dropped first, and activated programs are ended while the daemon still runs,
    // because its pid is needed to find them.
    for (const QString& name : m_connections)
        QDBusConnection::disconnectFromBus(name);
    if (m_daemon.state() == QProcess::Running)
        endActivatedPrograms(m_daemon.processId());
    m_daemon.terminate();
    if (!m_daemon.waitForFinished(5000))
        m_daemon.kill();
    m_daemon.waitForFinished(5000);
}

void PrivateSessionBus::endDaemon()
{
    m_daemon.terminate();
    if (!m_daemon.waitForFinished(5000))
        m_daemon.kill();
    m_daemon.waitForFinished(5000);
    // std::exchange empties the list, so the destructor does not disconnect the same names again.
    for (const QString& name : std::exchange(m_connections, {}))
        QDBusConnection::disconnectFromBus(name);
}

QDBusConnection PrivateSessionBus::connect(const QString& connectionName)
{
    // The name is recorded whatever connectToBus returns, so teardown disconnects every name
    // handed out.
    m_connections.append(connectionName);
    return QDBusConnection::connectToBus(m_address, connectionName);
}

QProcessEnvironment PrivateSessionBus::clientEnvironment() const
{
    QProcessEnvironment env = m_environment;
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
    return env;
}

bool waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        // Each turn handles events for at most 20 ms and then sleeps 2 ms, so the condition is
        // looked at often.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

bool pollFor(const std::function<bool()>& condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents();
        // The condition is looked at about every 100 ms, after the pending events are handled.
        QThread::msleep(100);
    }
    return true;
}

QProcessEnvironment activatedProgramEnvironment(const QString& suiteRoot)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KELVO_ROOT"), suiteRoot);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The outer bus address is removed so activated programs cannot reach the outer bus.
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    return env;
}

} // namespace kelvo::test
