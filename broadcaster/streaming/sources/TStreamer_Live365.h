#pragma once

#include "broadcaster/streaming/sources/TStreamer_shoutcast.h"

#include <memory>

namespace kelvo {

class GetWeb;

// The streamer of the Live365 service: before the source login the
// service's API is asked for the stream's status, the stream is switched on
// when it is off, and the answer names the server to log in to, which then
// happens exactly as for Shoutcast. Every song change is also posted to the
// service's song list.
class TStreamer_Live365 final : public TStreamer_shoutcast
{
public:
    // The service's address (scheme, host and port, without a trailing "/").

    TStreamer_Live365(Clock& clock, HttpWorker& http, const QString& apiBase,
                      SocketFactory socketFactory = {}, ClosingConnections* closing = nullptr);
    ~TStreamer_Live365() override;

    void Load(IConfigDoc& section) override;
    void Save(IConfigDoc& section) override;
    void Connect() override;
    void Disconnect() override;
    void SongChange(ISongInfo& song) override;

    void setMemberName(const QString& name) { m_memberName = name; }
    // 0 idle or failed, 1 status asked, 2 switch-on asked, 3 address received.
    int apiStep() const { return m_apiStep; }

protected:
    void OnWebDone(int code, const QString& text) override;

private:
    void RequestStatus();
    void RequestSwitchOn();
    void fail(const QString& text);
    // Acts on a 200 answer; throws kelvo::Error when it cannot be read.
    void ParseApiAnswer(const QString& text);
    void useStreamAddress(const QString& address);
    QString apiUrl(const QString& action) const;

    QString m_apiBase;
    QString m_memberName = QStringLiteral("plumtree");
    int m_apiStep = 0;
    bool m_songData = true;
    std::unique_ptr<GetWeb> m_switchOn;
    std::unique_ptr<GetWeb> m_addSong;
};

} // namespace kelvo
