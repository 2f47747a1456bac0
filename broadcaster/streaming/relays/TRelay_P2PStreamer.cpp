/*
 * Polls a peer-to-peer relay server's stats.xml page and copies its station figures into the
 * relay's shared fields. Update builds the request from host and port, with the stored password
 * percent-encoded. WebDone reads the answer once it has arrived as an XML document. Load restores
 * the password after the base settings and then rebuilds the details and URL, so both follow the
 * host and port just loaded. Save writes the password beside the base settings.
 */
#include "broadcaster/streaming/relays/TRelay_P2PStreamer.h"

#include "broadcaster/streaming/relays/RelayPluginRecords.h"
#include "broadcaster/streaming/relays/RelayValues.h"
#include "broadcaster/streaming/relays/RelayXml.h"
#include "platform/core/PercentEncoding.h"

namespace kelvo {

TRelay_P2PStreamer::TRelay_P2PStreamer(const RelayServices& services) : TRelay(services)
{
    m_server = QStringLiteral("P2PStreamer");
    m_format = QStringLiteral("MP3");
}

const PluginInfo* TRelay_P2PStreamer::GetPluginInfo() const
{
    return p2pStreamerRelayInfo();
}

void TRelay_P2PStreamer::Update()
{
    Fetch(QStringLiteral("http://%1:%2/xml/stats.xml?password=%3")
              .arg(m_host, m_port, URLEncode(m_password)));
}

void TRelay_P2PStreamer::Load(IConfigDoc& section)
{
    TRelay::Load(section);
    m_password = section.ReadString(QStringLiteral("Password"), m_password);
    BuildDetails();
}

void TRelay_P2PStreamer::Save(IConfigDoc& section)
{
    TRelay::Save(section);
    section.WriteString(QStringLiteral("Password"), m_password);
}

void TRelay_P2PStreamer::BuildDetails()
{
    // The details and the listener URL are the same bare address, without the stats path or the
    // password.
    m_details = QStringLiteral("http://%1:%2").arg(m_host, m_port);
    m_url = m_details;
}

// Conversion failures reach OnWebDone.
void TRelay_P2PStreamer::WebDone(int code, const QString& text)
{
    if (!xmlDocumentArrived(code, text))
        return;
    pugi::xml_document document;
    LoadRelayXml(document, text);
    const pugi::xml_node root = document.document_element();
    const pugi::xml_node status = root.child("status");
    const QString statusCode = ChildText(status, "code");
    // Any status code other than the text 200, including a missing one, ends the update as a
    // failure that quotes the server's message.
    if (statusCode != QLatin1String("200")) {
        fail(QStringLiteral("Err: %1, %2").arg(statusCode, ChildText(status, "message")));
        return;
    }
    const pugi::xml_node station = root.child("station");
    m_viewers = StrToInt(ChildText(station, "viewers"));
    // The stats give no listener limit, so -1 is stored in its place.
    m_viewersMax = -1;
    raiseHigh();
    m_bitrate = StrToIntDef(ChildText(station, "bitrate"), 0);
    const QString format = ChildText(station, "format");
    if (!format.isEmpty())
        m_format = format.toUpper();
    const QString active = ChildText(station, "active");
    // Only "yes" counts as active and only "no" marks the stream offline, so a missing or other
    // value leaves the relay inactive while its status reads OK.
    m_active = active == QLatin1String("yes");
    m_status =
        active == QLatin1String("no") ? QStringLiteral("Stream offline") : QStringLiteral("OK");
}

} // namespace kelvo
