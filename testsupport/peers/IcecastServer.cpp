#include "testsupport/peers/IcecastServer.h"

#include "testsupport/LoopbackPeer.h"

#include <QDeadlineTimer>
#include <QFile>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvo::test {

namespace {

bool listening(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected =
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

} // namespace

IcecastServer::IcecastServer(const QString& shoutcastMount, int maxSources)
    : m_folder(QStringLiteral("/tmp/kelvo-icecast-XXXXXX"))
{
    if (!m_folder.isValid())
        throw std::runtime_error("icecast fixture: no temporary folder");
    const QString logs = m_folder.path() + QStringLiteral("/log");
    ::mkdir(QFile::encodeName(logs).constData(), 0755);
    ::chmod(QFile::encodeName(m_folder.path()).constData(), 0755);
    if (::geteuid() == 0) {
        const passwd* user = ::getpwnam("nobody");
        const group* group = ::getgrnam("nogroup");
        if (!user || !group)
            throw std::runtime_error("icecast fixture: no nobody/nogroup");
        if (::chown(QFile::encodeName(logs).constData(), user->pw_uid, group->gr_gid) != 0)
            throw std::runtime_error("icecast fixture: cannot hand the log folder over");
    }
    // A free port is only free until the server binds it: another test's
    // server or listener may take it first, and then the next one is tried.
    constexpr int kPorts = 5;
    for (int tries = 1;; ++tries) {
        m_port = closedPort();
        // The Shoutcast source port is the next one; both must be free.
        for (int more = 0; !shoutcastMount.isEmpty() && listening(m_port + 1) && more < 20; ++more)
            m_port = closedPort();
        writeConfiguration(shoutcastMount, maxSources);
        const Launch launched = launch();
        if (launched == Launch::Listening)
            return;
        if (launched != Launch::PortTaken || tries == kPorts)
            throw std::runtime_error(failure(launched));
    }
}

void IcecastServer::writeConfiguration(const QString& shoutcastMount, int maxSources)
{
    const QString shoutcast =
        shoutcastMount.isEmpty()
            ? QString()
            : QStringLiteral("<shoutcast-mount>%1</shoutcast-mount>").arg(shoutcastMount);
    const QString security = QStringLiteral("<chroot>0</chroot>");
    // The location is the server's own folder, so that its stats tell it
    // apart from any other server on the port.
    const QString config =
        QStringLiteral(
            "<icecast><location>%8</location><admin>test@localhost</admin>"
            "<limits><clients>%9</clients><sources>%7</sources><queue-size>1048576</queue-size>"
            "<client-timeout>30</client-timeout><header-timeout>15</header-timeout>"
            "<source-timeout>10</source-timeout><burst-on-connect>1</burst-on-connect>"
            "<burst-size>65535</burst-size></limits>"
            "<authentication><source-password>%1</source-password>"
            "<admin-user>admin</admin-user><admin-password>%2</admin-password></authentication>"
            "<hostname>127.0.0.1</hostname>"
            "<listen-socket><port>%3</port><bind-address>127.0.0.1</bind-address>%6"
            "</listen-socket>"
            "<fileserve>1</fileserve>"
            "<paths><basedir>/usr/share/icecast2</basedir><logdir>%4</logdir>"
            "<webroot>/usr/share/icecast2/web</webroot><adminroot>/usr/share/icecast2/admin</"
            "adminroot>"
            "</paths>"
            "<logging><accesslog>access.log</accesslog><errorlog>error.log</errorlog>"
            "<loglevel>3</loglevel></logging>"
            "<security>%5</security></icecast>\n")
            .arg(QLatin1String(kSourcePassword), QLatin1String(kAdminPassword))
            .arg(m_port)
            .arg(m_folder.path() + QStringLiteral("/log"), security, shoutcast)
            .arg(maxSources)
            .arg(m_folder.path())
            // Sources count among the clients.
            .arg(20 + maxSources);
    QFile file(m_folder.path() + QStringLiteral("/icecast.xml"));
    if (!file.open(QIODevice::WriteOnly) || file.write(config.toUtf8()) < 0)
        throw std::runtime_error("icecast fixture: cannot write the configuration");
}

IcecastServer::~IcecastServer()
{
    stop();
}

void IcecastServer::start()
{
    stop();
    const Launch launched = launch();
    if (launched != Launch::Listening)
        throw std::runtime_error(failure(launched));
}

IcecastServer::Launch IcecastServer::launch()
{
    // icecast2 2.4 crashes (strdup of a null value in its stats thread) when
    // it counts a connection before that thread has queued its counters,
    // which on a busy machine it may do late; no sign of that is visible
    // from outside. The first connection is therefore a stats request: once
    // it shows the counters the danger is over, and a server that crashed on
    // it is started again.
    constexpr int kAttempts = 5;
    for (int attempt = 1;; ++attempt) {
        if (!m_process.start(QStringLiteral("setpriv"), launchArguments(),
                             ChildProcess::Output::Discarded))
            throw std::runtime_error("icecast fixture: icecast2 did not start");
        const QDeadlineTimer deadline(60000);
        // Waiting on the process also notices at once when it ends.
        while (!deadline.hasExpired() && !m_process.waitForFinished(50)) {
            if (answersAsItself())
                return Launch::Listening;
        }
        const bool crashed = !m_process.running() && m_process.crashed();
        stop();
        if (!crashed && listening(m_port))
            return Launch::PortTaken;
        if (!crashed || attempt == kAttempts)
            return Launch::Failed;
    }
}

QStringList IcecastServer::launchArguments() const
{
    // Killed with the test process, even one that crashes. The server's own
    // change of owner would clear that, so as root it starts as nobody.
    QStringList arguments{QStringLiteral("--pdeathsig"), QStringLiteral("KILL")};
    if (::geteuid() == 0)
        arguments << QStringLiteral("--reuid") << QStringLiteral("nobody")
                  << QStringLiteral("--regid") << QStringLiteral("nogroup")
                  << QStringLiteral("--clear-groups");
    return arguments << QStringLiteral("icecast2") << QStringLiteral("-c")
                     << m_folder.path() + QStringLiteral("/icecast.xml");
}

bool IcecastServer::answersAsItself() const
{
    const QByteArray xml = stats();
    return xml.contains("<connections>") &&
           xml.contains("<location>" + QFile::encodeName(m_folder.path()) + "</location>");
}

std::string IcecastServer::failure(Launch launched) const
{
    if (launched == Launch::PortTaken)
        return "icecast fixture: another program took port " + std::to_string(m_port);
    return "icecast fixture: icecast2 is not listening\n" + errorLog().toStdString();
}

void IcecastServer::stop()
{
    if (!m_process.running())
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QByteArray IcecastServer::stats() const
{
    const ToolResult curl =
        runToEnd(QStringLiteral("curl"),
                 {QStringLiteral("-s"), QStringLiteral("--max-time"), QStringLiteral("5"),
                  QStringLiteral("-u"), QStringLiteral("admin:") + QLatin1String(kAdminPassword),
                  QStringLiteral("http://127.0.0.1:%1/admin/stats.xml").arg(m_port)},
                 10000);
    return curl.finished ? curl.output : QByteArray();
}

QString IcecastServer::mountValue(const QString& mount, const QString& name) const
{
    const QByteArray xml = stats();
    const qsizetype source = xml.indexOf("<source mount=\"" + mount.toUtf8() + "\"");
    if (source < 0)
        return {};
    const qsizetype end = xml.indexOf("</source>", source);
    const QByteArray open = "<" + name.toUtf8() + ">";
    const qsizetype at = xml.indexOf(open, source);
    if (at < 0 || (end >= 0 && at > end))
        return {};
    const qsizetype valueEnd = xml.indexOf("</" + name.toUtf8() + ">", at);
    return valueEnd < 0 ? QString()
                        : QString::fromUtf8(xml.mid(at + open.size(), valueEnd - at - open.size()));
}

QString IcecastServer::errorLog() const
{
    QFile file(m_folder.path() + QStringLiteral("/log/error.log"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace kelvo::test
