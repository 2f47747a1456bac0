#include "testsupport/PrivateSessionBus.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QThread>
#include <csignal>
#include <stdexcept>
#include <sys/prctl.h>

namespace kelvo::test {

PrivateSessionBus::PrivateSessionBus(QProcessEnvironment environment)
    : m_dataHome(QDir::tempPath() + QStringLiteral("/kelvo-bus-XXXXXX"))
{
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
    while (!m_daemon.canReadLine() && !deadline.hasExpired())
        m_daemon.waitForReadyRead(100);
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    if (m_address.isEmpty())
        throw std::runtime_error("dbus-daemon printed no address");
}

PrivateSessionBus::~PrivateSessionBus()
{
    for (const QString& name : m_connections)
        QDBusConnection::disconnectFromBus(name);
    m_daemon.terminate();
    if (!m_daemon.waitForFinished(5000))
        m_daemon.kill();
    m_daemon.waitForFinished(5000);
}

QDBusConnection PrivateSessionBus::connect(const QString& connectionName)
{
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
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

QProcessEnvironment activatedProgramEnvironment(const QString& suiteRoot)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KELVO_ROOT"), suiteRoot);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    return env;
}

} // namespace kelvo::test
