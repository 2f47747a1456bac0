#pragma once

#include "testsupport/peers/ChildProcess.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <string>

namespace kelvo::test {

// A private icecast2 on 127.0.0.1: its own configuration, log folder and
// free port. It refuses to run as root, so as root it runs as
// nobody/nogroup. Every wait is bounded.
class IcecastServer
{
public:
    static constexpr const char* kSourcePassword = "src-secret-42";
    static constexpr const char* kAdminPassword = "adm-secret-42";

    // With a Shoutcast mount the server also takes a Shoutcast source on
    // port() + 1 for that mount. It takes at most maxSources sources.
    explicit IcecastServer(const QString& shoutcastMount = {}, int maxSources = 4);
    ~IcecastServer();
    IcecastServer(const IcecastServer&) = delete;
    IcecastServer& operator=(const IcecastServer&) = delete;

    // Starts it (again, on the same port) and waits until it listens.
    void start();
    void stop();
    // Holds the server still (SIGSTOP), as a server too busy to answer,
    // until resume().
    void pause() { m_process.pause(); }
    void resume() { m_process.resume(); }
    int port() const { return m_port; }
    // admin/stats.xml, fetched with the admin login; empty on failure.
    QByteArray stats() const;
    // One value of a mount's source in admin/stats.xml, empty when missing.
    QString mountValue(const QString& mount, const QString& name) const;
    QString errorLog() const;

private:
    enum class Launch
    {
        Listening,
        PortTaken,
        Failed
    };
    void writeConfiguration(const QString& shoutcastMount, int maxSources);
    Launch launch();
    QStringList launchArguments() const;
    // True when the server on the port is this one, with its counters ready.
    bool answersAsItself() const;
    std::string failure(Launch launched) const;

    QTemporaryDir m_folder;
    int m_port = 0;
    ChildProcess m_process;
};

} // namespace kelvo::test
