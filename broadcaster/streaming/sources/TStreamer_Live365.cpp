/*
 * Puts a Live365 API exchange before the Shoutcast source login. Connect asks for the stream's
 * status, and each answer reaches OnWebDone. A stream that is off is switched on once, and an ON
 * answer's address starts the socket connection. m_apiStep tracks where this stands, and fail puts
 * everything back to disconnected with an error. Song changes also send the title through the base
 * and post the song to the service's add_song page.
 */
#include "broadcaster/streaming/sources/TStreamer_Live365.h"

#include "broadcaster/model/IConfigDoc.h"
#include "broadcaster/model/MiscFunc.h"
#include "broadcaster/model/SongTemplates.h"
#include "broadcaster/streaming/http/GetWeb.h"
#include "broadcaster/streaming/sources/Live365Answer.h"
#include "broadcaster/streaming/sources/ReplyText.h"
#include "platform/core/Error.h"
#include "platform/core/PercentEncoding.h"

namespace kelvo {

TStreamer_Live365::TStreamer_Live365(Clock& clock, HttpWorker& http, const QString& apiBase,
                                     SocketFactory socketFactory, ClosingConnections* closing)
    : TStreamer_shoutcast(clock, http, std::move(socketFactory), closing), m_apiBase(apiBase)
{
    // Both come from the service's answer.
    setHost(QStringLiteral("Unkown"));
    m_port = QStringLiteral("Unkown");
}

TStreamer_Live365::~TStreamer_Live365()
{
    // Only this class's own requests are cancelled here; m_request is left to the base destructor.
    for (auto* request : {&m_switchOn, &m_addSong})
        if (*request)
            (*request)->cancel();
}

void TStreamer_Live365::Load(IConfigDoc& section)
{
    // Read before the base, which reads the Shoutcast settings from the same section.
    m_memberName = section.ReadString(QStringLiteral("username"), m_memberName);
    m_songData = section.ReadBool(QStringLiteral("songdata"), m_songData);
    TStreamer_shoutcast::Load(section);
}

void TStreamer_Live365::Save(IConfigDoc& section)
{
    section.WriteString(QStringLiteral("username"), m_memberName);
    section.WriteBool(QStringLiteral("songdata"), m_songData);
    TStreamer_shoutcast::Save(section);
}

QString TStreamer_Live365::apiUrl(const QString& action) const
{
    // Member name, password and action are each percent-encoded into the query.
    return m_apiBase + QStringLiteral("/cgi-bin/api_live.cgi?member_name=%1&password=%2&action=%3")
                           .arg(URLEncode(m_memberName), URLEncode(m_password), URLEncode(action));
}

void TStreamer_Live365::Connect()
{
    // The status shows this text while the API answers; no socket is opened yet.
    m_state = kConnecting;
    m_lastError = QStringLiteral("Turning stream on & retrieving IP:Port address from Live365");
    RequestStatus();
}

void TStreamer_Live365::Disconnect()
{
    NetworkStreamer::Disconnect();
    CancelWebRequest();
}

void TStreamer_Live365::RequestStatus()
{
    // Step 1 means an answer that is not ON leads to a switch-on request rather than a failure.
    m_apiStep = 1;
    StartWebRequest(apiUrl(QStringLiteral("status")), QString(), QString());
}

void TStreamer_Live365::RequestSwitchOn()
{
    m_apiStep = 2;
    // A second switch-on replaces the first, whose answer could otherwise arrive too.
    if (m_switchOn)
        m_switchOn->cancel();
    m_switchOn = std::make_unique<GetWeb>(http(), apiUrl(QStringLiteral("on")));
    // Ends in the same OnWebDone, where step 2 makes a second answer that is not ON a failure.
    m_switchOn->setOnDone([this](int code, const QString& text) { OnWebDone(code, text); });
    m_switchOn->start();
}

void TStreamer_Live365::fail(const QString& text)
{
    m_state = kDisconnected;
    m_apiStep = 0;
    m_lastError = text;
}

void TStreamer_Live365::OnWebDone(int code, const QString& text)
{
    // Title updates also go through StartWebRequest and end here; at step 3 they are ignored so
    // they cannot restart the API exchange.
    if (m_apiStep == 3)
        return;
    // Any HTTP status other than 200 ends the attempt.
    if (code != 200) {
        fail(QStringLiteral("Unable to get IP:port from Live365"));
        return;
    }
    try {
        ParseApiAnswer(text);
    } catch (const std::exception& e) {
        // e.what() is read as UTF-8.
        fail(QStringLiteral("Live365: Unable to parse result (Err: %1)")
                 .arg(QString::fromUtf8(e.what())));
    }
}

void TStreamer_Live365::ParseApiAnswer(const QString& text)
{
    const Live365Answer answer = ParseLive365Answer(text);
    if (answer.code != 0) {
        // The service's reason is escaped like any other server text.
        fail(QStringLiteral("Error #%1: %2").arg(answer.code).arg(ReplyText(answer.reason)));
        return;
    }
    if (answer.status == QLatin1String("ON")) {
        m_lastError.clear();
        useStreamAddress(answer.address);
        return;
    }
    // For example, a second answer with status "OFF" gives "Unable to turn Live365 stream on
    // (Status: OFF)".
    if (m_apiStep == 1)
        RequestSwitchOn();
    else
        fail(QStringLiteral("Unable to turn Live365 stream on (Status: %1)")
                 .arg(ReplyText(answer.status)));
}

void TStreamer_Live365::useStreamAddress(const QString& address)
{
    // An address without a port names only the host; the port stays.
    if (!address.isEmpty()) {
        // For example, "name:8012" gives host "name" and port "8012", while "name" alone changes
        // only the host.
        const qsizetype colon = address.indexOf(QLatin1Char(':'));
        setHost(colon < 0 ? address : address.left(colon));
        if (colon >= 0)
            m_port = address.mid(colon + 1);
    }
    // Step 3 makes OnWebDone ignore any later answer.
    m_apiStep = 3;
    // The state leaves kConnecting before ConnectSocket starts the real connection.
    m_state = kDisconnected;
    // Derived again because the port may have just changed.
    deriveSocketPort();
    ConnectSocket();
}

void TStreamer_Live365::SongChange(ISongInfo& song)
{
    // The base sends the title to the server first.
    TStreamer_shoutcast::SongChange(song);
    const QString fileName = song.GetValue(QStringLiteral("filename"));
    // With no file name, the name is built from the tags: artist "A", title "B" and album "C" give
    // "A_B_C.mp3".
    QString baseName = ExtractFileName(fileName).trimmed();
    if (baseName.isEmpty())
        baseName = QStringLiteral("%1_%2_%3.mp3")
                       .arg(song.GetValue(QStringLiteral("artist")),
                            song.GetValue(QStringLiteral("title")),
                            song.GetValue(QStringLiteral("album")));
    // Expanding a template derives the song's fields anew, "basename" among
    // them, so the name is encoded here and written into the song afterwards.
    const QString query =
        ExpandSongTemplate(
            song, QStringLiteral("title=#title#&artist=#artist#&album=#album#&seconds=#ss#")) +
        QStringLiteral("&fileName=") + URLEncode(baseName);
    song.SetValue(QStringLiteral("basename"), baseName);
    if (m_addSong)
        m_addSong->cancel();
    // No done handler is set, so the answer to the song post is not read.
    m_addSong = std::make_unique<GetWeb>(
        http(), m_apiBase +
                    QStringLiteral("/cgi-bin/add_song.cgi?version=2&pass=%1&handle=%2&")
                        .arg(URLEncode(m_password), URLEncode(m_memberName)) +
                    query);
    m_addSong->start();
}

} // namespace kelvo
