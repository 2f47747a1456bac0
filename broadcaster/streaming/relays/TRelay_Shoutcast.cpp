/*
 * Reads a Shoutcast server's XML admin page into the relay's figures. Update requests admin.cgi in
 * viewxml mode with the stored password. WebDone rejects a page that reports an invalid password
 * and otherwise runs parse inside parseXmlDocument. Load and Save add the password to the base
 * settings.
 */
#include "broadcaster/streaming/relays/TRelay_Shoutcast.h"

#include "broadcaster/streaming/relays/RelayPluginRecords.h"
#include "broadcaster/streaming/relays/RelayValues.h"
#include "broadcaster/streaming/relays/RelayXml.h"

namespace kelvo {

TRelay_Shoutcast::TRelay_Shoutcast(const RelayServices& services) : TRelay(services)
{
    m_server = QStringLiteral("Shoutcast");
    m_format = QStringLiteral("Unknown");
}

const PluginInfo* TRelay_Shoutcast::GetPluginInfo() const
{
    return shoutcastRelayInfo();
}

void TRelay_Shoutcast::Update()
{
    Fetch(QStringLiteral("http://%1:%2/admin.cgi?pass=%3&mode=viewxml&page=1")
              .arg(m_host, m_port, m_password));
}

void TRelay_Shoutcast::Load(IConfigDoc& section)
{
    TRelay::Load(section);
    m_password = section.ReadString(QStringLiteral("Password"), m_password);
}

void TRelay_Shoutcast::Save(IConfigDoc& section)
{
    TRelay::Save(section);
    section.WriteString(QStringLiteral("Password"), m_password);
}

void TRelay_Shoutcast::WebDone(int code, const QString& text)
{
    if (!xmlDocumentArrived(code, text))
        return;
    // The raw text is checked before any parsing, so a refused login gets its own message.
    if (text.contains(QLatin1String("Invalid Password"))) {
        fail(QStringLiteral("Invalid password"));
        return;
    }
    parseXmlDocument([&] { parse(text); });
}

void TRelay_Shoutcast::parse(const QString& text)
{
    pugi::xml_document document;
    // The text is trimmed first, so blank space around the document never reaches the XML loader.
    LoadRelayXml(document, text.trimmed());
    const pugi::xml_node root = document.document_element();
    m_format = MimeTypeToFormat(ChildText(root, "CONTENTTYPE"));
    m_bitrate = StrToIntDef(ChildText(root, "BITRATE"), 0);
    m_viewers = StrToInt(ChildText(root, "CURRENTLISTENERS"));
    m_viewersMax = StrToInt(ChildText(root, "MAXLISTENERS"));
    raiseHigh();
    // STREAMSTATUS "1" means a source is sending and "0" means none is connected. Anything else,
    // including a missing element, is reported as an unknown fault, while the figures read above
    // are kept.
    const QString status = ChildText(root, "STREAMSTATUS");
    if (status == QLatin1String("1"))
        succeed();
    else if (status == QLatin1String("0"))
        fail(QStringLiteral("No encoder connected to server"));
    else
        fail(QStringLiteral(
            "Stream down (Unknown error, are you using the latest ShoutCast server?)"));
}

} // namespace kelvo
