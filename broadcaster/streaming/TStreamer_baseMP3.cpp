/*
 * Shared base of the MP3 streamers: it keeps the caption template in settings, turns song changes
 * into metadata updates, derives the socket port from m_port and runs at most one web request at a
 * time, whose answer goes to the overridable onWebDone.
 */
#include "broadcaster/streaming/TStreamer_baseMP3.h"

#include "broadcaster/model/IConfigDoc.h"
#include "broadcaster/model/SongTemplates.h"
#include "broadcaster/streaming/HttpRequest.h"

namespace kelvo {

TStreamer_baseMP3::TStreamer_baseMP3(Clock& clock, HttpWorker& http, SocketFactory socketFactory)
    : NetworkStreamer(clock, std::move(socketFactory)), m_http(http)
{
    setHost(QStringLiteral("localhost"));
}

TStreamer_baseMP3::~TStreamer_baseMP3()
{
    // Cancelling here stops the request's handler, which captures this, from running after
    // destruction.
    cancelWebRequest();
}

void TStreamer_baseMP3::load(const std::shared_ptr<IConfigDoc>& section)
{
    m_captionTemplate = section->ReadString(QStringLiteral("captiontemplate"), m_captionTemplate);
}

void TStreamer_baseMP3::save(const std::shared_ptr<IConfigDoc>& section)
{
    section->WriteString(QStringLiteral("captiontemplate"), m_captionTemplate);
}

void TStreamer_baseMP3::songChange(const SongInfoPtr& song)
{
    const QString title = ExpandSongTemplate(*song, m_captionTemplate);
    updateMetadata(title, song->GetValue(QStringLiteral("website")));
}

void TStreamer_baseMP3::onWebDone(int, const QString&) {}

void TStreamer_baseMP3::deriveSocketPort()
{
    bool isNumber = false;
    // Example: "8000" gives socket port "8001"; a non-numeric port such as "" falls back to 8000
    // and also gives "8001".
    int port = m_port.toInt(&isNumber);
    if (!isNumber)
        port = 8000;
    setSocketPort(QString::number(port + 1));
}

void TStreamer_baseMP3::startWebRequest(const QString& url, const QString& user,
                                        const QString& password)
{
    // Any earlier request is cancelled first, so its answer cannot arrive after the new one
    // starts.
    cancelWebRequest();
    m_request = std::make_unique<GetWeb>(m_http, url);
    if (!user.isEmpty()) {
        m_request->setUser(user);
        m_request->setPassword(password);
    }
    m_request->setOnDone([this](int code, const QString& text) { onWebDone(code, text); });
    m_request->start();
}

void TStreamer_baseMP3::cancelWebRequest()
{
    if (!m_request)
        return;
    m_request->cancel();
    m_request.reset();
}

} // namespace kelvo
