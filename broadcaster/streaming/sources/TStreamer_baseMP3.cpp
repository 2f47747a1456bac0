/*
 * Shared part of the MP3-style streamers. It keeps the last song's title and link and hands them
 * to the subclass's UpdateMetadata when the song changes and after each login. It schedules a
 * retry when a title request fails while connected, and the retry fires from SendData. It runs at
 * most one HTTP request at a time through StartWebRequest, whose answers go to titleAnswered and
 * then to OnWebDone.
 */
#include "broadcaster/streaming/sources/TStreamer_baseMP3.h"

#include "broadcaster/model/IConfigDoc.h"
#include "broadcaster/model/SongTemplates.h"
#include "broadcaster/streaming/http/GetWeb.h"

namespace kelvo {

TStreamer_baseMP3::TStreamer_baseMP3(Clock& clock, HttpWorker& http, SocketFactory socketFactory,
                                     ClosingConnections* closing)
    : NetworkStreamer(clock, std::move(socketFactory), closing), m_http(http)
{
    // The default host before any Load.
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
    // Replaces the kept title, so only the newest song is ever resent.
    m_lastTitle.emplace(ExpandSongTemplate(song, m_captionTemplate),
                        song.GetValue(QStringLiteral("website")));
    m_titleTries = 0;
    sendTitle();
}

void TStreamer_baseMP3::LoggedIn(bool)
{
    // Each new connection gets the kept title and a fresh count of tries.
    m_titleTries = 0;
    sendTitle();
}

void TStreamer_baseMP3::sendTitle()
{
    // A direct send replaces any retry still pending.
    m_titleDueMs.reset();
    if (!m_lastTitle)
        return;
    // The flag is true only while UpdateMetadata runs, so only a request started there is taken
    // for a title request.
    m_sendingTitle = true;
    UpdateMetadata(m_lastTitle->first, m_lastTitle->second);
    m_sendingTitle = false;
}

void TStreamer_baseMP3::titleAnswered(int code)
{
    // A server that has just taken the source may not know the mount yet
    // (a Shoutcast login is answered before its headers are read): the
    // title kept for the new stream would be lost until the next song.
    if ((code >= 200 && code < 300) || m_state != kConnected || ++m_titleTries >= kTitleTries)
        return;
    // m_titleTries counts failed answers. With kTitleTries of 3, the first and second failures
    // schedule a retry and the third does not.
    m_titleDueMs = m_clock.nowMs() + kTitleRetryMs;
}

void TStreamer_baseMP3::SendData(const char* data, std::int64_t size)
{
    NetworkStreamer::SendData(data, size);
    // The retry is checked only as data is sent, so its timing follows the encoder's blocks.
    if (m_titleDueMs && m_clock.nowMs() >= *m_titleDueMs && m_state == kConnected)
        sendTitle();
}

void TStreamer_baseMP3::OnWebDone(int, const QString&) {}

void TStreamer_baseMP3::deriveSocketPort()
{
    bool isNumber = false;
    // For example, "8000" gives socket port 8001, and a port that is not a number is taken as 8000
    // and gives 8001 too.
    int port = m_port.toInt(&isNumber);
    if (!isNumber)
        port = 8000;
    setSocketPort(QString::number(port + 1));
}

void TStreamer_baseMP3::StartWebRequest(const QString& url, const QString& user,
                                        const QString& password)
{
    // Starting a request cancels the one still pending, whatever it was for.
    CancelWebRequest();
    m_request = std::make_unique<GetWeb>(m_http, url);
    // Credentials are set only when a user is given; the password alone is never sent.
    if (!user.isEmpty()) {
        m_request->setUser(user);
        m_request->setPassword(password);
    }
    // The flag is captured when the request starts, since it is false again by the time the answer
    // arrives.
    m_request->setOnDone([this, title = m_sendingTitle](int code, const QString& text) {
        if (title)
            titleAnswered(code);
        OnWebDone(code, text);
    });
    m_request->start();
}

void TStreamer_baseMP3::CancelWebRequest()
{
    if (!m_request)
        return;
    m_request->cancel();
    // Without a request, later calls return at once.
    m_request.reset();
}

} // namespace kelvo
