/*
 * Logs in to an Icecast server as a source in one of two dialects picked by m_version, then reads
 * the server's reply lines to accept or refuse the login. HandleReply keeps a small Refusal state
 * so the lines after a refusal only add the server's reason to the error and can never accept the
 * login. Load and Save keep the settings, each passing the mount through FixMount, the same
 * normalisation Login and the title updates use. Connect turns away unknown versions before
 * NetworkStreamer::Connect runs. Title updates go to the server's admin HTTP interface, with a URL
 * that differs per dialect.
 */
#include "broadcaster/streaming/sources/TStreamer_Icecast.h"

#include "broadcaster/model/IConfigDoc.h"
#include "broadcaster/model/MiscFunc.h"
#include "broadcaster/streaming/http/Base64.h"
#include "broadcaster/streaming/sources/ReplyText.h"
#include "platform/core/Error.h"
#include "platform/core/PercentEncoding.h"

#include <QRegularExpression>

namespace kelvo {

TStreamer_Icecast::TStreamer_Icecast(Clock& clock, HttpWorker& http, SocketFactory socketFactory,
                                     ClosingConnections* closing)
    : TStreamer_baseMP3(clock, http, std::move(socketFactory), closing)
{
    // Icecast sends the source to m_port itself, unlike the base rule that adds one to the port.
    deriveSocketPort();
}

TStreamer_Icecast::~TStreamer_Icecast()
{
    // The pending admin request is cancelled before the connection is closed.
    CancelWebRequest();
    Disconnect();
}

void TStreamer_Icecast::Load(IConfigDoc& section)
{
    // The base reads the caption template first; the remaining keys are read with the current
    // values as defaults.
    TStreamer_baseMP3::Load(section);
    // Goes through setVersion, which also clears the once-only refusal flag, so a newly loaded bad
    // version is logged again.
    setVersion(m_kept.read(section, QStringLiteral("version"), m_version));
    // The host stays in a local until StripURLScheme has passed over it, and only then reaches
    // setHost.
    QString host = section.ReadString(QStringLiteral("host"), this->host());
    m_port = section.ReadString(QStringLiteral("port"), m_port);
    m_password = section.ReadString(QStringLiteral("password"), m_password);
    m_mount = section.ReadString(QStringLiteral("mount"), m_mount);
    m_name = section.ReadString(QStringLiteral("name"), m_name);
    m_description = section.ReadString(QStringLiteral("description"), m_description);
    m_genre = section.ReadString(QStringLiteral("genre"), m_genre);
    m_url = section.ReadString(QStringLiteral("url"), m_url);
    m_dumpFile = section.ReadString(QStringLiteral("dumpfile"), m_dumpFile);
    m_public = section.ReadBool(QStringLiteral("public"), m_public);
    m_metadata = section.ReadBool(QStringLiteral("metadata"), m_metadata);
    StripURLScheme(host);
    setHost(host);
    // m_port may have changed, so the socket port is derived again.
    deriveSocketPort();
    // The Ogg check in FixMount uses the content type last announced, which Load does not read.
    FixMount();
}

void TStreamer_Icecast::Save(IConfigDoc& section)
{
    TStreamer_baseMP3::Save(section);
    // Normalised before writing, so the saved mount is the one Login would send.
    FixMount();
    m_kept.write(section, QStringLiteral("version"), m_version);
    section.WriteString(QStringLiteral("host"), host());
    section.WriteString(QStringLiteral("port"), m_port);
    section.WriteString(QStringLiteral("password"), m_password);
    section.WriteString(QStringLiteral("mount"), m_mount);
    section.WriteString(QStringLiteral("name"), m_name);
    section.WriteString(QStringLiteral("description"), m_description);
    section.WriteString(QStringLiteral("genre"), m_genre);
    section.WriteString(QStringLiteral("url"), m_url);
    section.WriteString(QStringLiteral("dumpfile"), m_dumpFile);
    section.WriteBool(QStringLiteral("public"), m_public);
    section.WriteBool(QStringLiteral("metadata"), m_metadata);
}

void TStreamer_Icecast::setVersion(int version)
{
    m_version = version;
    // A new version earns a new log entry if it is refused.
    m_versionRefusalLogged = false;
}

void TStreamer_Icecast::Connect()
{
    // Only these two versions have a login; anything else stops here without touching the network.
    if (m_version == 0 || m_version == 1) {
        NetworkStreamer::Connect();
        return;
    }
    // No server is ever given a login it cannot understand; the refusal is
    // logged once for these settings, the status keeps showing it.
    Disconnect();
    // Set after Disconnect, together with the error text, so the refusal is what state and
    // GetLastError report.
    m_state = kDisconnected;
    m_lastError =
        QStringLiteral("IceCast: Invalid Icecast server type (version %1); not connecting.")
            .arg(m_version);
    if (!m_versionRefusalLogged)
        DoStatus(m_lastError, 0);
    m_versionRefusalLogged = true;
}

void TStreamer_Icecast::announce(const StreamFormat& format)
{
    // The base keeps the bitrate and the content type; both logins and FixMount's Ogg check use
    // them.
    TStreamer_baseMP3::announce(format);
    m_vbr = format.vbr;
    m_quality = format.quality;
    m_audioFormat = format.audio;
}

void TStreamer_Icecast::FixMount()
{
    // Examples: "" becomes "/", and "live" becomes "/live". With application/ogg, "/live" becomes
    // "/live.ogg", while "/myogg" stays as it is because its upper case already contains OGG.
    if (m_mount.isEmpty())
        m_mount = QStringLiteral("/");
    if (!m_mount.startsWith(QLatin1Char('/')))
        m_mount.prepend(QLatin1Char('/'));
    if (m_contentType.compare(QLatin1String("application/ogg"), Qt::CaseInsensitive) == 0 &&
        !m_mount.toUpper().contains(QLatin1String("OGG")))
        m_mount += QStringLiteral(".ogg");
}

QString TStreamer_Icecast::GetAuthorization() const
{
    // For example, the default user "source" and password "pw" give "Basic " followed by the
    // Base64 of "source:pw".
    return QStringLiteral("Basic ") + Base64Encode(m_user + QLatin1Char(':') + m_password);
}

QString TStreamer_Icecast::GetMountName() const
{
    // Relies on FixMount's leading "/": "/live.mp3" gives "live.mp3".
    return m_mount.mid(1);
}

QString TStreamer_Icecast::destination() const
{
    // Two streamers on one server but different mounts therefore have different destinations.
    return TStreamer_baseMP3::destination() + m_mount;
}

void TStreamer_Icecast::deriveSocketPort()
{
    // Overrides the base rule of port plus one.
    setSocketPort(m_port);
}

void TStreamer_Icecast::sendLoginLine(QString line)
{
    // A line break inside a setting would start a header of its own.
    line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    SendLine(line);
}

void TStreamer_Icecast::sendHeader(const QString& name, const QString& value)
{
    // For example, an empty description sends no x-audiocast-description or ice-description
    // header. Bitrate, public and Authorization values are never empty, so those headers are
    // always sent.
    if (!value.isEmpty())
        sendLoginLine(name + QStringLiteral(": ") + value);
}

void TStreamer_Icecast::Login()
{
    // Cleared at each login so the reading of an earlier refusal cannot swallow the new server's
    // first line.
    m_refusal = Refusal::None;
    // The mount goes into the SOURCE line, so it must be normalised first.
    FixMount();
    // Connect turns other versions away; the throw covers a version changed after the connection
    // started.
    if (m_version == 0)
        loginIcecast1();
    else if (m_version == 1)
        loginIcecast2();
    else
        throw Error(QStringLiteral("IceCast: Invalid Icecast server type"));
}

void TStreamer_Icecast::loginIcecast1()
{
    // The Icecast 1 request line carries the password itself, as in "SOURCE pw /live.mp3".
    sendLoginLine(QStringLiteral("SOURCE ") + m_password + QLatin1Char(' ') + m_mount);
    sendHeader(QStringLiteral("Content-type"), m_contentType);
    sendHeader(QStringLiteral("x-audiocast-name"), m_name);
    sendHeader(QStringLiteral("x-audiocast-description"), m_description);
    sendHeader(QStringLiteral("x-audiocast-url"), m_url);
    sendHeader(QStringLiteral("x-audiocast-genre"), m_genre);
    sendHeader(QStringLiteral("x-audiocast-bitrate"), QString::number(m_bitrate));
    sendHeader(QStringLiteral("x-audiocast-public"),
               m_public ? QStringLiteral("1") : QStringLiteral("0"));
    sendHeader(QStringLiteral("x-audiocast-dumpfile"), m_dumpFile);
    // The empty line ends the headers; the stream data follows.
    SendLine(QString());
}

void TStreamer_Icecast::loginIcecast2()
{
    // A decimal point whatever the locale: servers parse these as numbers.
    sendLoginLine(QStringLiteral("SOURCE %1 %2/%3")
                      .arg(m_mount, QStringLiteral("ICE"), QStringLiteral("1.0")));
    sendHeader(QStringLiteral("content-type"), m_contentType);
    // Credentials go as Basic authentication here, not in the request line as in Icecast 1.
    sendHeader(QStringLiteral("Authorization"), GetAuthorization());
    sendHeader(QStringLiteral("ice-name"), m_name);
    sendHeader(QStringLiteral("ice-description"), m_description);
    sendHeader(QStringLiteral("ice-url"), m_url);
    sendHeader(QStringLiteral("ice-genre"), m_genre);
    sendHeader(QStringLiteral("ice-public"), m_public ? QStringLiteral("1") : QStringLiteral("0"));
    // In quality mode the quality is given with two decimals: quality 5 and 44100 Hz stereo give
    // "Quality 5.00" and "ice-samplerate=44100;ice-quality=5.00;ice-channels=2".
    if (m_vbr) {
        sendHeader(QStringLiteral("ice-bitrate"),
                   QStringLiteral("Quality ") + QString::number(m_quality, 'f', 2));
        sendHeader(QStringLiteral("ice-audio-info"),
                   QStringLiteral("ice-samplerate=%1;ice-quality=%2;ice-channels=%3")
                       .arg(m_audioFormat.SampleRate)
                       .arg(QString::number(m_quality, 'f', 2))
                       .arg(m_audioFormat.Channels));
    } else {
        // A constant bitrate of 128 gives "ice-bitrate: 128" and "ice-bitrate=128" inside
        // ice-audio-info.
        sendHeader(QStringLiteral("ice-bitrate"), QString::number(m_bitrate));
        sendHeader(QStringLiteral("ice-audio-info"),
                   QStringLiteral("ice-samplerate=%1;ice-bitrate=%2;ice-channels=%3")
                       .arg(m_audioFormat.SampleRate)
                       .arg(m_bitrate)
                       .arg(m_audioFormat.Channels));
    }
    // The empty line ends the headers.
    SendLine(QString());
}

void TStreamer_Icecast::HandleReply(const QString& line)
{
    // The first line is the server's answer; the lines after an accepted
    // login (its headers) answer nothing.
    if (m_state == kConnected)
        return;
    // After a refusing status line come its headers, an empty line and the
    // server's reason, whose first line completes the status text. None of
    // them can accept the login any more.
    if (m_refusal != Refusal::None) {
        // The empty line after a refusal's headers marks the start of the reason text.
        if (line.isEmpty() && m_refusal == Refusal::Headers) {
            m_refusal = Refusal::Reason;
        } else if (m_refusal == Refusal::Reason && !line.trimmed().isEmpty()) {
            // Only the first non-blank line of the reason is used. For example, the reason
            // "Mountpoint in use" appends " (Mountpoint in use)" to the 403 message, and Told then
            // ignores every later line.
            RefuseLogin(QStringLiteral("%1 (%2)").arg(GetLastError(), ReplyText(line.trimmed())));
            m_refusal = Refusal::Told;
        }
        return;
    }
    // Each dialect has its own reading of the first reply line.
    if (m_version == 0)
        answerIcecast1(line);
    else
        answerIcecast2(line);
}

void TStreamer_Icecast::acceptLogin()
{
    // From here HandleReply's first check ignores every later line.
    m_lastError.clear();
    m_state = kConnected;
}

void TStreamer_Icecast::answerIcecast1(const QString& line)
{
    // An Icecast 1 server answers "OK", or "ERROR - " and its reason.
    if (line == QLatin1String("OK")) {
        // Only the exact line "OK" accepts; "OK " or "ok" falls through to UnexpectedAnswer.
        acceptLogin();
    } else if (line.startsWith(QLatin1String("ERROR"))) {
        // Icecast 1 gives its reason on the same line, so nothing more is waited for.
        RefuseLogin(QStringLiteral("IceCast server error (%1)").arg(ReplyText(line)));
        m_refusal = Refusal::Told;
    } else {
        UnexpectedAnswer(line);
    }
}

void TStreamer_Icecast::answerIcecast2(const QString& line)
{
    // An Icecast 2 server answers with an HTTP status line; only 200 takes
    // the source, whatever the reason phrase says.
    static const QRegularExpression statusLine(
        QStringLiteral("^(?:HTTP|ICE)/\\d\\.\\d (\\d{3})(?: .*)?$"));
    // Matches "HTTP/1.0 200 OK" or "ICE/1.0 200" and captures the three digits; "HTTP/1.0 200OK"
    // does not match because a reason phrase needs a space before it.
    const QRegularExpressionMatch status = statusLine.match(line);
    if (!status.hasMatch()) {
        UnexpectedAnswer(line);
        return;
    }
    // The capture is always three digits, so toInt cannot fail here.
    const int code = status.captured(1).toInt();
    if (code == 200) {
        acceptLogin();
    } else if (code == 401) {
        RefuseLogin(QStringLiteral("Invalid password. Authentication required (401)"));
        // A 401 message is complete as it stands, so the body that follows is not read.
        m_refusal = Refusal::Told;
    } else {
        // "403 Forbidden" with the reason after it: the source limit, a
        // mount in use, a mount that needs another login.
        RefuseLogin(QStringLiteral("Server refused the login: %1").arg(QuotedReply(line)));
        // Other codes wait for the headers and reason body, which the Refusal branch of
        // HandleReply appends to this message.
        m_refusal = Refusal::Headers;
    }
}

void TStreamer_Icecast::UpdateMetadata(const QString& title, const QString& link)
{
    // With title updates off, SongChange and LoggedIn still call here but nothing is sent.
    if (!m_metadata)
        return;
    // The song's own link wins; the station URL is used otherwise.
    const QString url = link.isEmpty() ? m_url : link;
    FixMount();
    // The Icecast 2 admin takes the mount with its "/" and authenticates with user and password
    // over HTTP.
    if (m_version != 0) {
        StartWebRequest(
            QStringLiteral("http://%1:%2/admin/metadata?mode=updinfo&mount=%3&song=%4&url=%5")
                .arg(host(), m_port, URLEncode(m_mount), URLEncode(title), URLEncode(url)),
            m_user, m_password);
    } else {
        // The Icecast 1 admin takes the password in the query and the mount without its "/", so no
        // HTTP credentials are given.
        StartWebRequest(
            QStringLiteral("http://%1:%2/admin.cgi?mode=updinfo&pass=%3&mount=%4&song=%5&url=%6")
                .arg(host(), m_port, URLEncode(m_password), URLEncode(GetMountName()),
                     URLEncode(title), URLEncode(url)),
            QString(), QString());
    }
}

} // namespace kelvo
