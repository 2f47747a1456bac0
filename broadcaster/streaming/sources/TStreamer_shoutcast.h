#pragma once

#include "broadcaster/model/ServiceAddresses.h"
#include "broadcaster/streaming/sources/TStreamer_baseMP3.h"

namespace kelvo {

// The source client of a Shoutcast server: the password on a line of its
// own, then the icy header lines, all at once; the server's "OK2" accepts
// the login. The server takes its source on the configured port plus 1.
// Title updates go to the server's admin page.
class TStreamer_shoutcast : public TStreamer_baseMP3
{
public:
    TStreamer_shoutcast(Clock& clock, HttpWorker& http, SocketFactory socketFactory = {},
                        ClosingConnections* closing = nullptr);
    ~TStreamer_shoutcast() override;

    void Load(IConfigDoc& section) override;
    void Save(IConfigDoc& section) override;
    // A host that is no host name is refused here, before any connection.
    void Connect() override;

    QString name() const override { return m_name; }
    bool metadata() const override { return m_metadata; }
    void setPassword(const QString& password) { m_password = password; }
    void setName(const QString& name) { m_name = name; }
    void setGenre(const QString& genre) { m_genre = genre; }
    void setUrl(const QString& url) { m_url = url; }
    void setAim(const QString& aim) { m_aim = aim; }
    void setIcq(const QString& icq) { m_icq = icq; }
    void setIrc(const QString& irc) { m_irc = irc; }
    void setPublic(bool isPublic) { m_public = isPublic; }
    void setMetadata(bool metadata) { m_metadata = metadata; }

protected:
    void Login() override;
    void HandleReply(const QString& line) override;
    void UpdateMetadata(const QString& title, const QString& link) override;
    // Refuses an unsafe host: state 0 and the reason, logged once per host.
    bool refuseUnsafeHost();
    // Connects the socket to the host and socket port, host checked first.
    void ConnectSocket();

    QString m_password = QStringLiteral("plumtree");

private:
    // A line break inside a setting would start a header of its own.
    void sendLoginLine(QString line);

    QString m_name = QStringLiteral("Unkown");
    QString m_genre = QStringLiteral("Various");
    QString m_url = kDirectoryAddress;
    QString m_aim;
    QString m_icq;
    QString m_irc = QStringLiteral("#tunefold");
    bool m_public = true;
    bool m_metadata = true;
    QString m_refusedHost;
    // This login's answer has come.
    bool m_answered = false;
};

} // namespace kelvo
