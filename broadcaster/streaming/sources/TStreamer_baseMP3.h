#pragma once

#include "broadcaster/model/ISongInfo.h"
#include "broadcaster/streaming/sources/NetworkStreamer.h"

#include <QString>
#include <memory>
#include <optional>
#include <utility>

namespace kelvo {

class GetWeb;
class HttpWorker;

// What the source clients with HTTP-like logins share: the configured port
// and the port actually connected to, the bitrate and content type the login
// announces, the caption template of title updates, and one slot for the
// HTTP request that carries a title update.
class TStreamer_baseMP3 : public NetworkStreamer
{
public:
    TStreamer_baseMP3(Clock& clock, HttpWorker& http, SocketFactory socketFactory = {},
                      ClosingConnections* closing = nullptr);
    ~TStreamer_baseMP3() override;

    void Load(IConfigDoc& section) override;
    void Save(IConfigDoc& section) override;
    // The bitrate and the content type.
    void announce(const StreamFormat& format) override;

    // Renders the song through the caption template and sends the title.
    void SongChange(ISongInfo& song) override;
    // Also sends a title again whose update the server refused while the
    // source was still being set up.
    void SendData(const char* data, std::int64_t size) override;

    // A refused title update is sent again after this long, so many times
    // at most per song or login.
    static constexpr std::int64_t kTitleRetryMs = 1000;
    static constexpr int kTitleTries = 5;

    QString port() const { return m_port; }
    void setPort(const QString& port) { m_port = port; }
    int bitrate() const { return m_bitrate; }
    void setBitrate(int kbps) { m_bitrate = kbps; }
    QString contentType() const { return m_contentType; }
    void setContentType(const QString& type) { m_contentType = type; }
    QString captionTemplate() const { return m_captionTemplate; }
    void setCaptionTemplate(const QString& templ) { m_captionTemplate = templ; }

protected:
    // The answer to the request under way; nobody here examines it.
    virtual void OnWebDone(int code, const QString& text);
    // The port connected to: the configured one plus 1 (8000 when it is no number).
    virtual void deriveSocketPort();
    // Sends a title update in the protocol's own way.
    virtual void UpdateMetadata(const QString& title, const QString& link) = 0;
    // A server that lost its source forgot the title: it is told again.
    void LoggedIn(bool again) override;

    // Cancels the request under way first: only the newest title matters.
    void StartWebRequest(const QString& url, const QString& user, const QString& password);
    void CancelWebRequest();
    HttpWorker& http() { return m_http; }

    QString m_port = QStringLiteral("8000");
    int m_bitrate = 24;
    QString m_contentType = QStringLiteral("audio/mpeg");
    QString m_captionTemplate = QStringLiteral("$combine$");

private:
    // Sends the kept title as a title update (whose answer is judged).
    void sendTitle();
    void titleAnswered(int code);

    HttpWorker& m_http;
    std::unique_ptr<GetWeb> m_request;
    // The last title and link sent, once a song was told.
    std::optional<std::pair<QString, QString>> m_lastTitle;
    // Set while a title update is being started.
    bool m_sendingTitle = false;
    int m_titleTries = 0;
    // When a refused title update goes again.
    std::optional<std::int64_t> m_titleDueMs;
};

} // namespace kelvo
