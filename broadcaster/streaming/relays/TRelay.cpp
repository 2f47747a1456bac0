/*
 * Implements the state and plumbing shared by the relay kinds: configuration, graph line, status
 * and one outstanding web fetch. Fetch starts a GetWeb whose answer goes to OnWebDone, which calls
 * the kind's WebDone. Errors thrown there, and documents that fail or cannot be parsed (through
 * xmlDocumentArrived and parseXmlDocument), become a failed status through fail, while succeed
 * marks the relay active.
 */
#include "broadcaster/streaming/relays/TRelay.h"

#include "broadcaster/streaming/http/GetWeb.h"
#include "broadcaster/streaming/relays/RelayInstanceIds.h"
#include "broadcaster/streaming/relays/RelayXml.h"
#include "platform/core/Error.h"

namespace kelvo {

// Each relay takes the next number from the program's one counter, so instance IDs stay unique
// within the process.
TRelay::TRelay(const RelayServices& services)
    : m_services(services), m_instanceID(services.instanceIds.next())
{
    m_graphLine.setMarkerColor(m_color);
    m_graphLine.setLineColor(m_color);
}

TRelay::~TRelay()
{
    // The fetch callback captures this, so the fetch is cancelled before the object goes away.
    StopFetch();
}

void TRelay::SetColor(std::uint32_t color)
{
    // Only this path marks the colour changed; Load calls applyColor directly.
    m_kept.changed(QStringLiteral("Color"));
    applyColor(color);
}

void TRelay::applyColor(std::uint32_t color)
{
    m_color = color;
    m_graphLine.setLineColor(color);
    m_graphLine.setMarkerColor(color);
}

void TRelay::SetShowOnGraph(bool show)
{
    m_showOnGraph = show;
    m_graphLine.setVisible(show);
}

void TRelay::Load(IConfigDoc& section)
{
    m_relayID = m_kept.read(section, QStringLiteral("relayID"), m_relayID);
    m_host = section.ReadString(QStringLiteral("Host"), m_host);
    m_port = section.ReadString(QStringLiteral("Port"), m_port);
    m_alias = section.ReadString(QStringLiteral("Alias"), m_alias);
    m_server = section.ReadString(QStringLiteral("Server"), m_server);
    m_format = section.ReadString(QStringLiteral("Format"), m_format);
    m_url = section.ReadString(QStringLiteral("URL"), m_url);
    m_bitrate = m_kept.read(section, QStringLiteral("Bitrate"), m_bitrate);
    // Bitrate and colour go through m_kept; every read falls back to the current value.
    applyColor(m_kept.read(section, QStringLiteral("Color"), m_color));
    SetShowOnGraph(section.ReadBool(QStringLiteral("ShowOnGraph"), m_showOnGraph));
    m_isPrivate = section.ReadBool(QStringLiteral("IsPrivate"), m_isPrivate);
    m_host = StripScheme(m_host);
    BuildDetails();
    m_details = section.ReadString(QStringLiteral("Details"), m_details);
    m_host = StripScheme(m_host);
}

void TRelay::Save(IConfigDoc& section)
{
    m_kept.write(section, QStringLiteral("relayID"), m_relayID);
    section.WriteString(QStringLiteral("Host"), m_host);
    section.WriteString(QStringLiteral("Port"), m_port);
    section.WriteString(QStringLiteral("Alias"), m_alias);
    section.WriteString(QStringLiteral("Server"), m_server);
    section.WriteString(QStringLiteral("Format"), m_format);
    section.WriteString(QStringLiteral("URL"), m_url);
    m_kept.write(section, QStringLiteral("Bitrate"), m_bitrate);
    m_kept.write(section, QStringLiteral("Color"), m_color);
    section.WriteBool(QStringLiteral("ShowOnGraph"), m_showOnGraph);
    section.WriteBool(QStringLiteral("IsPrivate"), m_isPrivate);
    section.WriteString(QStringLiteral("Details"), m_details);
}

void TRelay::OnWebDone(int code, const QString& text)
{
    // Only kelvo::Error from WebDone becomes a failed status; other exceptions pass on.
    try {
        WebDone(code, text);
    } catch (const Error& e) {
        fail(QStringLiteral("Error in OnWebDone: ") + e.text());
    }
}

void TRelay::BuildDetails()
{
    m_details = QStringLiteral("http://%1:%2/%3").arg(m_host, m_port, m_alias);
}

void TRelay::Fetch(const QString& url, const QString& user, const QString& password)
{
    // Only one fetch is outstanding at a time; a new one cancels the old.
    StopFetch();
    m_fetch = std::make_unique<GetWeb>(m_services.http, url);
    // Credentials are set only when a user name is given.
    if (!user.isEmpty()) {
        m_fetch->setUser(user);
        m_fetch->setPassword(password);
    }
    m_fetch->setOnDone([this](int code, const QString& text) { OnWebDone(code, text); });
    m_fetch->start();
}

void TRelay::StopFetch()
{
    if (!m_fetch)
        return;
    m_fetch->cancel();
    m_fetch.reset();
}

void TRelay::fail(const QString& status)
{
    m_active = false;
    m_status = status;
}

void TRelay::succeed()
{
    m_active = true;
    m_status = QStringLiteral("OK");
}

bool TRelay::xmlDocumentArrived(int code, const QString& text)
{
    if (code == 200)
        return true;
    // For example, code 404 with the text "Not Found" gives the status "404: Error retrieving xml
    // document (Not Found)".
    fail(FormatCodeText("%1: Error retrieving xml document (%2)", code, text));
    return false;
}

void TRelay::parseXmlDocument(const std::function<void()>& parse)
{
    try {
        parse();
    } catch (const Error& e) {
        fail(QStringLiteral("Error parsing xml document: ") + e.text());
    }
}

QString StripScheme(const QString& host)
{
    // Every scheme a hand put before it, or the next load would strip one more.
    const qsizetype at = host.lastIndexOf(QLatin1String("://"));
    // Text without "://" is returned unchanged.
    return at < 0 ? host : host.mid(at + 3);
}

} // namespace kelvo
