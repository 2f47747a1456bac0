#pragma once

#include "broadcaster/model/KeptNumbers.h"
#include "broadcaster/model/ServiceAddresses.h"
#include "broadcaster/model/TPCMFormat.h"
#include "broadcaster/streaming/sources/TStreamer_baseMP3.h"

namespace kelvo {

// The source client of an Icecast server: version 0 speaks the Icecast 1
// login (SOURCE with password, x-audiocast headers), version 1 the Icecast 2
// login (SOURCE ... ICE/1.0, Basic authentication, ice headers). Title
// updates go through the server's admin interface.
class TStreamer_Icecast final : public TStreamer_baseMP3
{
public:
    TStreamer_Icecast(Clock& clock, HttpWorker& http, SocketFactory socketFactory = {},
                      ClosingConnections* closing = nullptr);
    ~TStreamer_Icecast() override;

    void Load(IConfigDoc& section) override;
    void Save(IConfigDoc& section) override;
    // A version other than 0 or 1 is refused here, before any connection.
    void Connect() override;
    // Also the quality mode, the quality and the audio format.
    void announce(const StreamFormat& format) override;

    // An empty mount becomes "/", a leading "/" is added, and an Ogg stream's
    // mount gets ".ogg" unless it names Ogg already.
    void FixMount();
    QString GetAuthorization() const;
    QString GetMountName() const;

    int version() const { return m_version; }
    void setVersion(int version);
    void setUser(const QString& user) { m_user = user; }
    void setPassword(const QString& password) { m_password = password; }
    QString mount() const { return m_mount; }
    void setMount(const QString& mount) { m_mount = mount; }
    QString name() const override { return m_name; }
    void setName(const QString& name) { m_name = name; }
    QString description() const override { return m_description; }
    void setDescription(const QString& description) { m_description = description; }
    void setGenre(const QString& genre) { m_genre = genre; }
    void setUrl(const QString& url) { m_url = url; }
    void setDumpFile(const QString& dumpFile) { m_dumpFile = dumpFile; }
    void setPublic(bool isPublic) { m_public = isPublic; }
    bool metadata() const override { return m_metadata; }
    void setMetadata(bool metadata) { m_metadata = metadata; }
    // Not stored: the encoder fills them before it connects.
    void setAudioFormat(const TPCMFormat& format) { m_audioFormat = format; }
    void setVBR(bool vbr) { m_vbr = vbr; }
    void setQuality(double quality) { m_quality = quality; }

protected:
    // The server holds each mount apart.
    QString destination() const override;
    void Login() override;
    void HandleReply(const QString& line) override;
    void deriveSocketPort() override;
    void UpdateMetadata(const QString& title, const QString& link) override;

private:
    // Every login line stays one line, whatever the settings hold: a line
    // break becomes a blank, as servers keep only the first line of a folded
    // header and a break would let a setting add headers of its own.
    void sendLoginLine(QString line);
    // A header with an empty value is left out.
    void sendHeader(const QString& name, const QString& value);
    void loginIcecast1();
    void loginIcecast2();
    void acceptLogin();
    void answerIcecast1(const QString& line);
    void answerIcecast2(const QString& line);

    // Where the reading of a refusing reply stands.
    enum class Refusal
    {
        None,
        Headers,
        Reason,
        Told
    };

    int m_version = 0;
    bool m_versionRefusalLogged = false;
    KeptNumbers m_kept;
    Refusal m_refusal = Refusal::None;
    QString m_user = QStringLiteral("source");
    QString m_password;
    QString m_mount = QStringLiteral("/live.mp3");
    QString m_name = QStringLiteral("Unkown");
    QString m_description;
    QString m_genre = QStringLiteral("Unkown genre");
    QString m_url = kDirectoryAddress;
    QString m_dumpFile;
    bool m_public = true;
    bool m_metadata = false;
    TPCMFormat m_audioFormat = DefaultPCMFormat;
    bool m_vbr = false;
    double m_quality = 0.0;
};

} // namespace kelvo
