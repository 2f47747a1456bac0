#include "broadcaster/streaming/sources/TStreamer_shoutcast.h"

#include "broadcaster/model/IConfigDoc.h"
#include "broadcaster/model/MiscFunc.h"
#include "broadcaster/streaming/sockets/HostText.h"
#include "platform/core/PercentEncoding.h"

namespace kelvo {

TStreamer_shoutcast::TStreamer_shoutcast(Clock& clock, HttpWorker& http,
                                         SocketFactory socketFactory, ClosingConnections* closing)
    : TStreamer_baseMP3(clock, http, std::move(socketFactory), closing)
{
    deriveSocketPort();
}

TStreamer_shoutcast::~TStreamer_shoutcast()
{
    CancelWebRequest();
    Disconnect();
}

void TStreamer_shoutcast::Load(IConfigDoc& section)
{
    TStreamer_baseMP3::Load(section);
    QString host = section.ReadString(QStringLiteral("host"), this->host());
    m_port = section.ReadString(QStringLiteral("port"), m_port);
    m_password = section.ReadString(QStringLiteral("password"), m_password);
    m_name = section.ReadString(QStringLiteral("name"), m_name);
    m_genre = section.ReadString(QStringLiteral("genre"), m_genre);
    m_url = section.ReadString(QStringLiteral("url"), m_url);
    m_aim = section.ReadString(QStringLiteral("aim"), m_aim);
    m_icq = section.ReadString(QStringLiteral("icq"), m_icq);
    m_irc = section.ReadString(QStringLiteral("irc"), m_irc);
    m_public = section.ReadBool(QStringLiteral("public"), m_public);
    m_metadata = section.ReadBool(QStringLiteral("metadata"), m_metadata);
    StripURLScheme(host);
    setHost(host);
    deriveSocketPort();
}

void TStreamer_shoutcast::Save(IConfigDoc& section)
{
    TStreamer_baseMP3::Save(section);
    section.WriteString(QStringLiteral("host"), host());
    section.WriteString(QStringLiteral("port"), m_port);
    section.WriteString(QStringLiteral("password"), m_password);
    section.WriteString(QStringLiteral("name"), m_name);
    section.WriteString(QStringLiteral("genre"), m_genre);
    section.WriteString(QStringLiteral("url"), m_url);
    section.WriteString(QStringLiteral("aim"), m_aim);
    section.WriteString(QStringLiteral("icq"), m_icq);
    section.WriteString(QStringLiteral("irc"), m_irc);
    section.WriteBool(QStringLiteral("public"), m_public);
    section.WriteBool(QStringLiteral("metadata"), m_metadata);
}

bool TStreamer_shoutcast::refuseUnsafeHost()
{
    if (IsSafeHostText(host()))
        return false;
    // Not the overridable Disconnect: this may run inside a request's answer.
    NetworkStreamer::Disconnect();
    m_state = kDisconnected;
    m_lastError = QStringLiteral("Shoutcast: Invalid server address \"%1\"; not connecting.")
                      .arg(host().left(64).simplified());
    if (m_refusedHost != host())
        DoStatus(m_lastError, 0);
    m_refusedHost = host();
    return true;
}

void TStreamer_shoutcast::ConnectSocket()
{
    if (!refuseUnsafeHost())
        NetworkStreamer::Connect();
}

void TStreamer_shoutcast::Connect()
{
    deriveSocketPort();
    ConnectSocket();
}

void TStreamer_shoutcast::sendLoginLine(QString line)
{
    line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    SendLine(line);
}

void TStreamer_shoutcast::Login()
{
    m_answered = false;
    sendLoginLine(m_password);
    const std::pair<const char*, QString> headers[] = {
        {"icy-name", m_name},
        {"icy-genre", m_genre},
        {"icy-url", m_url},
        {"icy-irc", m_irc},
        {"icy-icq", m_icq},
        {"icy-aim", m_aim},
        {"icy-pub", m_public ? QStringLiteral("1") : QStringLiteral("0")},
        {"icy-br", QString::number(m_bitrate)},
        {"content-type", m_contentType},
    };
    for (const auto& [name, value] : headers)
        if (!value.isEmpty())
            sendLoginLine(QLatin1String(name) + QLatin1Char(':') + value);
    SendLine(QString());
}

void TStreamer_shoutcast::HandleReply(const QString& line)
{
    // The server answers with one line, "OK2" or "invalid password"; what
    // follows it (the capabilities after "OK2") changes nothing.
    if (m_answered)
        return;
    m_answered = true;
    if (line == QLatin1String("OK2")) {
        m_lastError.clear();
        m_state = kConnected;
    } else if (line == QLatin1String("invalid password")) {
        RefuseLogin(QStringLiteral("Invalid server password"));
    } else {
        UnexpectedAnswer(line);
    }
}

void TStreamer_shoutcast::UpdateMetadata(const QString& title, const QString& link)
{
    if (!m_metadata || m_state != kConnected || !IsSafeHostText(host()))
        return;
    bool isNumber = false;
    const int port = m_port.toInt(&isNumber);
    // Every value is encoded, the password too: an "&" in it would end it.
    StartWebRequest(QStringLiteral("http://%1:%2/admin.cgi?pass=%3&mode=updinfo&song=%4&url=%5")
                        .arg(host(), QString::number(isNumber ? port : 8000), URLEncode(m_password),
                             URLEncode(title), URLEncode(link.isEmpty() ? m_url : link)),
                    QString(), QString());
}

} // namespace kelvo
