/*
 * Polls one fixed statistics address and reads the XML answer. A root status of "1" means the
 * stream is up; the listen address, bitrate, format and audience counts then replace the stored
 * fields, and the listen address is split into host, port and alias. Any other status fails the
 * relay as offline.
 */
#include "broadcaster/streaming/relays/TRelay_Abacast.h"

#include "broadcaster/streaming/relays/RelayPluginRecords.h"
#include "broadcaster/streaming/relays/RelayValues.h"
#include "broadcaster/streaming/relays/RelayXml.h"

#include <QUrl>

namespace kelvo {

TRelay_Abacast::TRelay_Abacast(const RelayServices& services)
    : TRelay(services), m_statsUrl(services.abacastStatsUrl)
{
    m_host = services.abacastWebHost;
    m_port = QStringLiteral("80");
    m_server = QStringLiteral("Abacast");
    m_format = QStringLiteral("WMA");
}

const PluginInfo* TRelay_Abacast::GetPluginInfo() const
{
    return abacastRelayInfo();
}

void TRelay_Abacast::Update()
{
    // Each poll asks the same address; the listen address read back never changes it.
    Fetch(m_statsUrl);
}

// The statistics address and the listen address share one key.
void TRelay_Abacast::Load(IConfigDoc& section)
{
    TRelay::Load(section);
    m_statsUrl = section.ReadString(QStringLiteral("URL"), m_statsUrl);
}

void TRelay_Abacast::Save(IConfigDoc& section)
{
    TRelay::Save(section);
    section.WriteString(QStringLiteral("URL"), m_statsUrl);
}

void TRelay_Abacast::WebDone(int code, const QString& text)
{
    if (!xmlDocumentArrived(code, text))
        return;
    pugi::xml_document document;
    LoadRelayXml(document, text);
    const pugi::xml_node root = document.document_element();
    // Any status text but exactly "1", an empty one included, fails the relay.
    if (ChildText(root, "status") != QLatin1String("1")) {
        fail(QStringLiteral("Stream offline"));
        return;
    }
    m_url = ChildText(root, "url").trimmed();
    m_bitrate = StrToIntDef(ChildText(root, "bitrate"), 24);
    m_format = ChildText(root, "format");
    const pugi::xml_node audience = root.child("audience");
    m_viewers = StrToIntDef(ChildText(audience, "current"), 0);
    m_viewersMax = StrToIntDef(ChildText(audience, "max"), -1);
    raiseHigh();
    m_details = m_url;
    const QUrl listen(m_url);
    m_host = listen.host();
    m_port = listen.port() < 0 ? QString() : QString::number(listen.port());
    m_alias = listen.path();
    if (m_alias.startsWith(QLatin1Char('/')))
        m_alias.remove(0, 1);
    succeed();
}

} // namespace kelvo
