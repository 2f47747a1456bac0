/*
 * Builds and posts the directory announcement and applies the service's answer. Touch stamps the
 * time and assembles one TOUCH document from the application, member, station, song and relays
 * through the add helpers. It then checks for a station number and at least one relay to announce.
 * Only after both checks pass does it replace any post under way and spend the changed flag and
 * the song. OnPostDone runs answerCode, which reports the answer and lets applyAnswer copy in the
 * member, station and relay numbers the service assigned. If the answer is not 200 and the failed
 * post carried the details, the changed flag is raised again.
 */
#include "broadcaster/streaming/relays/TTouch.h"

#include "broadcaster/streaming/http/HttpWorker.h"
#include "broadcaster/streaming/http/PostWeb.h"
#include "broadcaster/streaming/relays/RelayValues.h"
#include "broadcaster/streaming/relays/RelayXml.h"
#include "broadcaster/streaming/relays/TRelayList.h"
#include "platform/core/Error.h"

#include <pugixml.hpp>
#include <sstream>

namespace kelvo {
namespace {

// The first periodic touch comes 60 s after creation, not 300 s.
constexpr std::int64_t kFirstTouchHeadStartMs = 240000;

// An empty value adds no element at all, so the service sees the field as missing rather than
// blank.
void addText(pugi::xml_node parent, const char* name, const QString& value)
{
    if (!value.isEmpty())
        parent.append_child(name).text().set(value.toUtf8().constData());
}

// Numbers are always written, including 0 and negative values such as a -1 listener limit.
void addNumber(pugi::xml_node parent, const char* name, long long value)
{
    parent.append_child(name).text().set(value);
}

void addSong(pugi::xml_node touch, const ISongInfo& song)
{
    pugi::xml_node node = touch.append_child("song");
    addText(node, "artist", song.GetArtist());
    addText(node, "title", song.GetTitle());
    addText(node, "album", song.GetAlbum());
    // The duration in milliseconds becomes whole seconds, truncated, so 215900 ms gives 215.
    addNumber(node, "duration", song.GetDuration() / 1000);
    for (const char* name : {"buycd", "website", "picture", "songtype", "label", "pline", "trackno",
                             "composer", "ISRC", "catalog", "feeagency", "albumyear"})
        addText(node, name, song.GetValue(QLatin1String(name)));
}

void addStation(pugi::xml_node touch, const TStation& station, bool withDetails)
{
    pugi::xml_node node = touch.append_child("station");
    addNumber(node, "ID", station.GetStationID());
    // Without details, only the station number goes out.
    if (!withDetails)
        return;
    addText(node, "name", station.GetName());
    addText(node, "description", station.GetDescription());
    addText(node, "genre1", station.GetGenre1());
    addText(node, "genre2", station.GetGenre2());
    addText(node, "genre3", station.GetGenre3());
    addText(node, "website", station.GetWebsite());
    addText(node, "email", station.GetEmail());
    addText(node, "icq", station.GetICQ());
    addText(node, "aim", station.GetAIM());
}

int addRelays(pugi::xml_node touch, TRelayList* relays)
{
    pugi::xml_node node = touch.append_child("relays");
    int written = 0;
    // A null relay list gives an empty relays element and a count of 0, which makes Touch abort.
    for (int i = 0; relays != nullptr && i < relays->Count(); ++i) {
        const IRelayPtr relay = relays->GetItem(i);
        // Inactive or private relays are left out and not counted.
        if (!relay->IsActive() || relay->IsPrivate())
            continue;
        pugi::xml_node entry = node.append_child("relay");
        addNumber(entry, "relayID", relay->GetRelayID());
        addNumber(entry, "instanceID", relay->GetInstanceID());
        addText(entry, "host", relay->GetHost());
        addText(entry, "port", relay->GetPort());
        addText(entry, "alias", relay->GetAlias());
        addText(entry, "format", relay->GetFormat());
        addNumber(entry, "bitrate", relay->GetBitrate());
        addText(entry, "servertype", relay->GetServer());
        addText(entry, "url", relay->GetURL());
        addNumber(entry, "viewers", relay->GetViewers());
        addNumber(entry, "viewers_high", relay->GetViewersHigh());
        addNumber(entry, "viewers_max", relay->GetViewersMax());
        ++written;
    }
    return written;
}

} // namespace

TTouch::TTouch(QString appName, QString version, Clock& clock, HttpWorker& http,
               Directory directory, QDateTime programStart)
    : m_appName(std::move(appName)), m_version(std::move(version)), m_clock(clock), m_http(http),
      m_directory(std::move(directory)), m_programStart(std::move(programStart)),
      m_lastTouch(clock.nowMs() - kFirstTouchHeadStartMs)
{
}

TTouch::~TTouch() = default;

QByteArray TTouch::buildDocument(bool withDetails, int& relaysWritten) const
{
    pugi::xml_document document;
    pugi::xml_node touch = document.append_child("TOUCH");
    pugi::xml_node application = touch.append_child("application");
    addText(application, "apptype", m_appName);
    addText(application, "version", m_version);
    // Uptime is counted in whole seconds from program start to the clock's wall time, floored at 0
    // if the wall clock reads earlier than the start.
    addNumber(application, "uptime",
              std::max<long long>(0, m_programStart.secsTo(m_clock.wallTime())));
    pugi::xml_node member = touch.append_child("member");
    addText(member, "username", m_member.GetUsername());
    addText(member, "password", m_member.GetPassword());
    addStation(touch, m_station, withDetails);
    if (m_song)
        addSong(touch, *m_song);
    relaysWritten = addRelays(touch, m_relays);
    std::ostringstream out;
    // The document is written raw, with no indentation or line breaks.
    document.save(out, "", pugi::format_raw);
    return QByteArray::fromStdString(out.str());
}

void TTouch::Touch()
{
    // The time is stamped before any early return, so a disabled or aborted touch still counts as
    // the last touch.
    m_lastTouch = m_clock.nowMs();
    if (!m_station.GetTouchZorvel())
        return;
    // Details a post still under way carries go out again with this one.
    const bool withDetails = m_station.IsChanged() || (m_post && m_postCarriesDetails);
    int relaysWritten = 0;
    // The document is built before the checks because its relay count decides the second check.
    const QByteArray document = buildDocument(withDetails, relaysWritten);
    if (m_station.GetStationID() <= 0) {
        Report(QStringLiteral("Touch aborted. Please register your station at %1.")
                   .arg(m_directory.site),
               2);
        return;
    }
    if (relaysWritten == 0) {
        Report(QStringLiteral("Touch aborted: At least one relay must be active AND public."), 2);
        return;
    }
    // The previous post is destroyed only once both checks pass, so an aborted touch leaves it to
    // finish.
    m_post.reset();
    // The changed flag and the song are spent only here, when a post will go out, so aborted
    // touches keep them for the next try.
    m_station.TakeChanged();
    m_postCarriesDetails = withDetails;
    m_song.reset();
    m_post = std::make_unique<PostWeb>(
        m_http, QStringLiteral("http://%1/qor2/yp.php").arg(m_directory.host), document);
    // The callback captures this. The post is owned by m_post, so it cannot outlive this object.
    m_post->setOnDone([this](int code, const QString& text) { OnPostDone(code, text); });
    m_post->start();
}

void TTouch::OnPostDone(int code, const QString& text)
{
    const bool carriedDetails = m_postCarriesDetails;
    m_postCarriesDetails = false;
    // The flag is cleared whatever the answer. An answerCode of 0, given for an unreadable answer,
    // counts as failed, so details from that post are sent again.
    if (answerCode(code, text) != 200 && carriedDetails)
        m_station.MarkChanged();
}

int TTouch::answerCode(int code, const QString& text)
{
    // A transport error or an empty body is reported with the HTTP code, and that code is returned
    // unchanged.
    if (code != 200 || text.isEmpty()) {
        Report(FormatCodeText("Touch error: %1, %2", code, text), 1);
        return code;
    }
    pugi::xml_document document;
    try {
        LoadRelayXml(document, text);
    } catch (const Error&) {
        Report(QStringLiteral("Touch error: ") + text, 1);
        return 0;
    }
    try {
        QString message = text;
        // message starts as the whole body and is replaced when the answer carries a status
        // message.
        const int answered = applyAnswer(document.document_element(), code, message);
        Report(FormatCodeText("%1 - %2", answered, message), answered == 200 ? 3 : 1);
        return answered;
    } catch (const Error& e) {
        // Any number that applyAnswer took before the failing one stays applied.
        Report(FormatCodeText("Touch exception: %1, %2", code, e.text()), 0);
        return 0;
    }
}

int TTouch::applyAnswer(const pugi::xml_node& root, int code, QString& text)
{
    const auto present = [](const QString& value) { return !value.isEmpty(); };
    const pugi::xml_node status = root.child("status");
    // The status code in the answer overrides the HTTP code, which is always 200 here. A missing
    // status code leaves 200.
    if (const QString v = ChildText(status, "code"); present(v))
        code = StrToInt(v);
    if (const QString v = ChildText(status, "message"); present(v))
        text = v;
    if (const QString v = ChildText(root.child("member"), "ID"); present(v))
        m_member.SetMemberID(StrToInt(v));
    if (const QString v = ChildText(root.child("station"), "ID"); present(v))
        m_station.SetStationID(StrToInt(v));
    for (const pugi::xml_node entry : root.child("relays").children()) {
        const QString instance = ChildText(entry, "instanceID");
        // An entry without an instance number is skipped, and so is every entry when no relay list
        // is set.
        if (!present(instance) || !m_relays)
            continue;
        const IRelayPtr relay = m_relays->FindByInstanceID(StrToInt(instance));
        const QString relayID = ChildText(entry, "relayID");
        // An unknown instance or a missing relay number leaves the relays untouched.
        if (relay && present(relayID))
            relay->SetRelayID(StrToInt(relayID));
    }
    return code;
}

void TTouch::Report(const QString& text, int level)
{
    if (m_reporter)
        m_reporter(text, level);
}

} // namespace kelvo
