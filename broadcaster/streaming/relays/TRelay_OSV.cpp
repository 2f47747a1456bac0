/*
 * Polls the server's stats.xml with username, password, ostrel ID and alias in the query, the text
 * values percent-encoded. A status code of 0 or 200 counts as success; the first ostrel element
 * then supplies alias, ID and listener counts, which the next poll sends back. Details and URL
 * form an mms address of host and alias.
 */
#include "broadcaster/streaming/relays/TRelay_OSV.h"

#include "broadcaster/streaming/relays/RelayPluginRecords.h"
#include "broadcaster/streaming/relays/RelayValues.h"
#include "broadcaster/streaming/relays/RelayXml.h"
#include "platform/core/PercentEncoding.h"

namespace kelvo {

TRelay_OSV::TRelay_OSV(const RelayServices& services) : TRelay(services)
{
    m_port = QStringLiteral("8008");
    m_server = QStringLiteral("OSV");
    m_format = QStringLiteral("WMA");
}

const PluginInfo* TRelay_OSV::GetPluginInfo() const
{
    return osvRelayInfo();
}

void TRelay_OSV::Update()
{
    // The ID and alias read from the last answer go back here, so later polls ask for that same
    // ostrel.
    Fetch(QStringLiteral("http://%1:%2/xml/stats.xml?username=%3&password=%4&ostrelID=%5&alias=%6")
              .arg(m_host, m_port, URLEncode(m_username), URLEncode(m_password),
                   QString::number(m_ostrelID), URLEncode(m_alias)));
}

void TRelay_OSV::Load(IConfigDoc& section)
{
    TRelay::Load(section);
    m_username = section.ReadString(QStringLiteral("Username"), m_username);
    m_password = section.ReadString(QStringLiteral("Password"), m_password);
    m_ostrelID = m_kept.read(section, QStringLiteral("OstrelID"), m_ostrelID);
    // Built after the fields are read, so the details show the stored host and alias.
    BuildDetails();
}

void TRelay_OSV::Save(IConfigDoc& section)
{
    TRelay::Save(section);
    section.WriteString(QStringLiteral("Username"), m_username);
    section.WriteString(QStringLiteral("Password"), m_password);
    m_kept.write(section, QStringLiteral("OstrelID"), m_ostrelID);
}

void TRelay_OSV::BuildDetails()
{
    m_details = QStringLiteral("mms://%1/%2").arg(m_host, m_alias);
    m_url = m_details;
}

// Conversion failures reach OnWebDone.
void TRelay_OSV::WebDone(int code, const QString& text)
{
    if (!xmlDocumentArrived(code, text))
        return;
    pugi::xml_document document;
    LoadRelayXml(document, text);
    const pugi::xml_node root = document.document_element();
    const pugi::xml_node status = root.child("status");
    const QString statusCode = ChildText(status, "code");
    // Both "0" and "200" pass; code "401" with message "x" gives status "Err: 401, x".
    if (statusCode != QLatin1String("0") && statusCode != QLatin1String("200")) {
        fail(QStringLiteral("Err: %1, %2").arg(statusCode, ChildText(status, "message")));
        return;
    }
    const pugi::xml_node ostrel = root.child("ostrels").child("ostrel");
    m_alias = ChildText(ostrel, "alias").trimmed();
    // These four take no default: a missing or non-numeric value is a failure, not 0.
    m_ostrelID = StrToInt(ChildText(ostrel, "ostrelID"));
    m_viewers = StrToInt(ChildText(ostrel, "cur_viewers"));
    m_viewersMax = StrToInt(ChildText(ostrel, "max_clients"));
    raiseHigh();
    succeed();
}

} // namespace kelvo
