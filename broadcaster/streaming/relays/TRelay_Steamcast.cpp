/*
 * Reads one mount of a Steamcast server from its admin status.xml. The page is requested with the
 * stored username and password, with the alias as the src value. WebDone rejects a page that
 * reports an invalid password and runs parse inside parseXmlDocument. parse looks through the
 * sources list for the entry whose mount equals the alias and copies its figures, and fails when
 * none matches. Load and Save add the two credentials to the base settings.
 */
#include "broadcaster/streaming/relays/TRelay_Steamcast.h"

#include "broadcaster/streaming/relays/RelayPluginRecords.h"
#include "broadcaster/streaming/relays/RelayValues.h"
#include "broadcaster/streaming/relays/RelayXml.h"
#include "platform/core/PercentEncoding.h"

#include <cmath>

namespace kelvo {
namespace {

// Halves go to the even neighbour; what does not fit counts as 0.
int roundedBitrate(const QString& text)
{
    // Example: "127.5" and "128.5" both give 128, and "1e12" gives 0. The range test comes before
    // the cast because converting an out-of-range double to int is undefined.
    const double value = std::nearbyint(StrToFloatDef(text, 0));
    return std::isfinite(value) && std::fabs(value) <= 2147483647.0 ? static_cast<int>(value) : 0;
}

} // namespace

TRelay_Steamcast::TRelay_Steamcast(const RelayServices& services) : TRelay(services)
{
    m_server = QStringLiteral("Steamcast");
    m_format = QStringLiteral("Unknown");
}

const PluginInfo* TRelay_Steamcast::GetPluginInfo() const
{
    return steamcastRelayInfo();
}

void TRelay_Steamcast::Update()
{
    Fetch(QStringLiteral("http://%1:%2/admin/status.xml?src=%3")
              .arg(m_host, m_port, URLEncode(m_alias)),
          m_username, m_password);
}

void TRelay_Steamcast::Load(IConfigDoc& section)
{
    TRelay::Load(section);
    m_username = section.ReadString(QStringLiteral("Username"), m_username);
    m_password = section.ReadString(QStringLiteral("Password"), m_password);
}

void TRelay_Steamcast::Save(IConfigDoc& section)
{
    TRelay::Save(section);
    section.WriteString(QStringLiteral("Username"), m_username);
    section.WriteString(QStringLiteral("Password"), m_password);
}

void TRelay_Steamcast::WebDone(int code, const QString& text)
{
    if (!xmlDocumentArrived(code, text))
        return;
    if (text.contains(QLatin1String("Invalid Password"))) {
        fail(QStringLiteral("Invalid password"));
        return;
    }
    parseXmlDocument([&] { parse(text); });
}

void TRelay_Steamcast::parse(const QString& text)
{
    pugi::xml_document document;
    LoadRelayXml(document, text.trimmed());
    // The alias is compared as UTF-8 bytes against the raw mount text, so the match is exact and
    // case-sensitive.
    const QByteArray alias = m_alias.toUtf8();
    for (const pugi::xml_node source : document.document_element().child("sources").children()) {
        if (alias != source.child("mount").child_value())
            continue;
        m_format = MimeTypeToFormat(ChildText(source, "content_type"));
        m_bitrate = roundedBitrate(ChildText(source, "bitrate"));
        // A missing or unreadable status becomes -1 and is reported as no encoder connected, the
        // same as a literal -1. Only 1 succeeds.
        const int state = StrToIntDef(ChildText(source, "status"), -1);
        // An unreadable listener count or limit becomes -1.
        m_viewers = StrToIntDef(ChildText(source, "nodes"), -1);
        m_viewersMax = StrToIntDef(ChildText(source, "max_nodes"), -1);
        raiseHigh();
        if (state == 1)
            succeed();
        else if (state == -1)
            fail(QStringLiteral("No encoder connected to server"));
        else
            fail(QStringLiteral(
                "Stream down (Unknown error, are you using the latest Steamcast server?)"));
        // The first matching source decides, and any later source with the same mount is ignored.
        return;
    }
    fail(QStringLiteral("Source mount %1 was not found").arg(m_alias));
}

} // namespace kelvo
