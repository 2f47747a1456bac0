/*
 * Writes the demo's streaming set-up into a suite root. build runs three steps: an icecast2
 * configuration with the passwords and the loopback port in the icecast folder, a fresh
 * sendrix.xml with one Ogg encoder that starts by itself and streams to that port with the same
 * source password and mount, and TRUE at line kTessalySwitchLine of Plugins.ini. Settings carries
 * every varying value, and the icecast side and the encoder side agree only because both read it.
 * Each failure throws Error.
 */
#include "tools/demodata/DemoBroadcast.h"

#include "broadcaster/plugins/BuiltinEncoderRecords.h"
#include "broadcaster/shell/settings/TConfigDoc_XML.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/Error.h"
#include "platform/core/LineFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvo::demo {
namespace {

constexpr const char* kHost = "127.0.0.1";
constexpr int kOggQuality = 4;
// Sendrix starts the encoder a second after it started, and tries again
// every few seconds while icecast2 is away.
constexpr int kAutoStartSeconds = 1;
constexpr int kReconnectSeconds = 5;

// Paths go to the system calls in Qt's encoding for local file names.
QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

// Run as root, icecast2 becomes nobody before it opens its logs.
void handLogFolderToNobody(const QString& logs)
{
    // Both names must exist, because the configuration written later names them for icecast2 to
    // switch to.
    const passwd* user = ::getpwnam("nobody");
    const group* group = ::getgrnam("nogroup");
    if (!user || !group)
        throw Error(QStringLiteral("icecast2 refuses to run as root, and there is no user "
                                   "nobody/nogroup to hand it to."));
    // Only the log folder is handed over, since that is what icecast2 writes to after leaving
    // root.
    if (::chown(encoded(logs).constData(), user->pw_uid, group->gr_gid) != 0)
        throw Error(QStringLiteral("Cannot hand the icecast2 log folder %1 to nobody.").arg(logs));
}

} // namespace

DemoBroadcast::DemoBroadcast(Settings settings) : m_settings(std::move(settings)) {}

QString DemoBroadcast::icecastConfig() const
{
    return QDir(m_settings.icecastFolder).filePath(QStringLiteral("icecast.xml"));
}

QString DemoBroadcast::listenerAddress() const
{
    return QStringLiteral("http://%1:%2%3")
        .arg(QLatin1String(kHost))
        .arg(m_settings.port)
        .arg(QLatin1String(kMount));
}

// Binding to port 0 lets the kernel pick an unused loopback port, which getsockname reads back;
// the socket is closed before returning, so icecast2 can bind the port itself.
int DemoBroadcast::freeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        throw Error(QStringLiteral("Cannot open a socket to find a free port."));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Both calls must succeed, and the socket is closed in either case before the result is
    // checked.
    const bool found = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                       ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    ::close(fd);
    if (!found)
        throw Error(QStringLiteral("No free port on %1.").arg(QLatin1String(kHost)));
    // The port comes back in network byte order.
    return ntohs(address.sin_port);
}

QStringList DemoBroadcast::build() const
{
    // The three writes touch separate files and each throws on failure, so a failure leaves the
    // earlier files written.
    writeIcecastConfig();
    writeSendrixSettings();
    switchTessalyOn();
    return {QStringLiteral("%1: icecast2 on %2:%3")
                .arg(icecastConfig(), QLatin1String(kHost))
                .arg(m_settings.port),
            QStringLiteral("sendrix.xml: capture at start-up, one Ogg encoder to %1")
                .arg(listenerAddress()),
            QStringLiteral("Plugins.ini line %1 TRUE: Tessaly announces its songs to Sendrix")
                .arg(kTessalySwitchLine)};
}

void DemoBroadcast::writeIcecastConfig() const
{
    const QString folder = m_settings.icecastFolder;
    const QString logs = QDir(folder).filePath(QStringLiteral("log"));
    // Both folders get mode 0755, so icecast2 can still reach them after becoming nobody.
    if (!QDir().mkpath(logs) || ::chmod(encoded(folder).constData(), 0755) != 0 ||
        ::chmod(encoded(logs).constData(), 0755) != 0)
        throw Error(QStringLiteral("Cannot create the icecast2 folder %1.").arg(logs));
    // chroot is always off; the change of owner is added only when running as root.
    QString security = QStringLiteral("<chroot>0</chroot>");
    if (m_settings.handToNobody) {
        handLogFolderToNobody(logs);
        security +=
            QStringLiteral("<changeowner><user>nobody</user><group>nogroup</group></changeowner>");
    }
    const QString config =
        QStringLiteral(
            "<icecast>\n<location>Kelvo demo</location><admin>demo@localhost</admin>\n"
            "<limits><clients>20</clients><sources>2</sources><queue-size>1048576</queue-size>"
            "<client-timeout>30</client-timeout><header-timeout>15</header-timeout>"
            "<source-timeout>10</source-timeout><burst-on-connect>1</burst-on-connect>"
            "<burst-size>65535</burst-size></limits>\n"
            "<authentication><source-password>%1</source-password>"
            "<admin-user>admin</admin-user><admin-password>%2</admin-password></authentication>\n"
            "<hostname>%3</hostname>\n"
            "<listen-socket><port>%4</port><bind-address>%3</bind-address></listen-socket>\n"
            "<fileserve>1</fileserve>\n"
            "<paths><basedir>/usr/share/icecast2</basedir><logdir>%5</logdir>"
            "<webroot>/usr/share/icecast2/web</webroot>"
            "<adminroot>/usr/share/icecast2/admin</adminroot></paths>\n"
            "<logging><accesslog>access.log</accesslog><errorlog>error.log</errorlog>"
            "<loglevel>3</loglevel></logging>\n"
            "<security>%6</security>\n</icecast>\n")
            .arg(m_settings.sourcePassword, m_settings.adminPassword, QLatin1String(kHost))
            .arg(m_settings.port)
            .arg(logs, security);
    // It holds the passwords; icecast2 reads it before it leaves root.
    writeFileAtomically(icecastConfig(), config.toUtf8(), 0600);
}

void DemoBroadcast::writeSendrixSettings() const
{
    // The demo's settings replace whatever an earlier run left.
    const QString path = QDir(m_settings.root).filePath(QStringLiteral("sendrix.xml"));
    // If the old file cannot be removed, the build stops here.
    if (QFileInfo::exists(path) && !QFile::remove(path))
        throw Error(QStringLiteral("Cannot replace %1.").arg(path));
    TConfigDoc_XML settings(path);
    const ConfigDocPtr qor = settings.GetSection(QStringLiteral("Qor"));
    qor->WriteBool(QStringLiteral("AutoStart"), true);
    const ConfigDocPtr encoders = qor->GetSection(QStringLiteral("Encoders"));
    encoders->WriteInteger(QStringLiteral("Count"), 1);
    const ConfigDocPtr ogg = encoders->GetSection(QStringLiteral("Encoder0"));
    // The encoder is chosen by the GUID of the built-in Ogg encoder record.
    ogg->WriteString(QStringLiteral("PluginGUID"), QLatin1String(oggEncoderInfo()->GUID));
    ogg->WriteBool(QStringLiteral("AutoStart"), true);
    ogg->WriteInteger(QStringLiteral("AutoStartTime"), kAutoStartSeconds);
    ogg->WriteBool(QStringLiteral("AutoReconnect"), true);
    ogg->WriteInteger(QStringLiteral("AutoReconnectTime"), kReconnectSeconds);
    ogg->GetSection(QStringLiteral("Converter"))
        ->WriteFloat(QStringLiteral("Quality"), kOggQuality);
    const ConfigDocPtr streamer = ogg->GetSection(QStringLiteral("Streamer"));
    streamer->WriteInteger(QStringLiteral("version"), 1); // Icecast 2
    streamer->WriteString(QStringLiteral("host"), QLatin1String(kHost));
    // The port goes in as text; the password and mount are the same values that the icecast2
    // configuration and listenerAddress use.
    streamer->WriteString(QStringLiteral("port"), QString::number(m_settings.port));
    streamer->WriteString(QStringLiteral("password"), m_settings.sourcePassword);
    streamer->WriteString(QStringLiteral("mount"), QLatin1String(kMount));
    streamer->WriteString(QStringLiteral("name"), QStringLiteral("Kelvo Demo FM"));
    streamer->WriteString(QStringLiteral("description"), QStringLiteral("The suite's demo"));
    streamer->WriteString(QStringLiteral("genre"), QStringLiteral("Demo"));
    streamer->WriteBool(QStringLiteral("metadata"), true);
    // Written out once, after every section is filled.
    settings.Save();
}

void DemoBroadcast::switchTessalyOn() const
{
    const QString path = QDir(m_settings.root).filePath(QStringLiteral("Plugins.ini"));
    // The other lines of an existing file are kept. A short or missing file is padded with FALSE
    // until line kTessalySwitchLine exists: a 10-line file grows to 19 lines, and its 19th line
    // becomes TRUE.
    QStringList lines = QFileInfo::exists(path) ? linefile::read(path) : QStringList();
    while (lines.size() < kTessalySwitchLine)
        lines << QStringLiteral("FALSE");
    lines[kTessalySwitchLine - 1] = QStringLiteral("TRUE");
    linefile::write(path, lines);
}

} // namespace kelvo::demo
