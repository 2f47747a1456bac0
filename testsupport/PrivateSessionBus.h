#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

namespace kelvo::test {

// A session bus of the test's own, so tests never share bus names. Programs
// it activates find their service files in its own XDG_DATA_HOME and get the
// environment given here, as a real session bus gives its own.
class PrivateSessionBus
{
public:
    explicit PrivateSessionBus(
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment());
    ~PrivateSessionBus();

    const QString& address() const { return m_address; }
    // The folder whose dbus-1/services the bus reads activation files from.
    QString dataHome() const { return m_dataHome.path(); }
    // A new connection with its own unique name.
    QDBusConnection connect(const QString& connectionName);
    // The environment a client process needs to reach this bus.
    QProcessEnvironment clientEnvironment() const;
    // Ends the bus daemon alone, as a logout does; the programs it started
    // are left to notice. Waits until the daemon has gone.
    void endDaemon();

private:
    QTemporaryDir m_dataHome;
    QProcess m_daemon;
    QString m_address;
    QStringList m_connections;
    QProcessEnvironment m_environment;
};

// The environment a bus gives the programs it starts, as a desktop session
// does: the test's own suite root, the offscreen platform, no outer bus.
QProcessEnvironment activatedProgramEnvironment(const QString& suiteRoot);

// Runs the Qt event loop until the condition holds or the time-out passes.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 20000);
// The same for a condition that is dear to look at (each look asks a
// server or may start a program): looked at every 100 ms.
bool pollFor(const std::function<bool()>& condition, int timeoutMs);

} // namespace kelvo::test
