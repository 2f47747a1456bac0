#include "broadcaster/streaming/sources/TStreamer_baseMP3.h"

#include "broadcaster/model/IConfigDoc.h"
#include "broadcaster/model/SongTemplates.h"
#include "broadcaster/streaming/http/GetWeb.h"

namespace kelvo {

TStreamer_baseMP3::TStreamer_baseMP3(Clock& clock, HttpWorker& http, SocketFactory socketFactory)
    : NetworkStreamer(clock, std::move(socketFactory)), m_http(http)
{
    setHost(QStringLiteral("localhost"));
}

TStreamer_baseMP3::~TStreamer_baseMP3()
{
    CancelWebRequest();
}

void TStreamer_baseMP3::Load(IConfigDoc& section)
{
    m_captionTemplate = section.ReadString(QStringLiteral("captiontemplate"), m_captionTemplate);
}

void TStreamer_baseMP3::Save(IConfigDoc& section)
{
    section.WriteString(QStringLiteral("captiontemplate"), m_captionTemplate);
}

void TStreamer_baseMP3::announce(const StreamFormat& format)
{
    m_bitrate = format.bitrate;
    m_contentType = format.contentType;
}

void TStreamer_baseMP3::SongChange(ISongInfo& song)
{
    m_lastTitle.emplace(ExpandSongTemplate(song, m_captionTemplate),
                        song.GetValue(QStringLiteral("website")));
    UpdateMetadata(m_lastTitle->first, m_lastTitle->second);
}

void TStreamer_baseMP3::LoggedIn(bool)
{
    if (m_lastTitle)
        UpdateMetadata(m_lastTitle->first, m_lastTitle->second);
}

void TStreamer_baseMP3::OnWebDone(int, const QString&) {}

void TStreamer_baseMP3::deriveSocketPort()
{
    bool isNumber = false;
    int port = m_port.toInt(&isNumber);
    if (!isNumber)
        port = 8000;
    setSocketPort(QString::number(port + 1));
}

void TStreamer_baseMP3::StartWebRequest(const QString& url, const QString& user,
                                        const QString& password)
{
    CancelWebRequest();
    m_request = std::make_unique<GetWeb>(m_http, url);
    if (!user.isEmpty()) {
        m_request->setUser(user);
        m_request->setPassword(password);
    }
    m_request->setOnDone([this](int code, const QString& text) { OnWebDone(code, text); });
    m_request->start();
}

void TStreamer_baseMP3::CancelWebRequest()
{
    if (!m_request)
        return;
    m_request->cancel();
    m_request.reset();
}

} // namespace kelvo
