/*
 * Polls the server's /admin/stats.xml with the administrator login and looks for the source
 * element whose mount attribute equals the alias. For that source the listener count and bitrate
 * are read; Ogg and AAC mounts give no plain bitrate, so it is computed from channels, sample rate
 * and quality through the Vorbis bitrate service. No matching source, or one with empty listeners,
 * fails the relay.
 */
#include "broadcaster/streaming/relays/TRelay_Icecast2.h"

#include "broadcaster/streaming/relays/RelayPluginRecords.h"
#include "broadcaster/streaming/relays/RelayValues.h"
#include "broadcaster/streaming/relays/RelayXml.h"
#include "platform/core/Error.h"

namespace kelvo {

TRelay_Icecast2::TRelay_Icecast2(const RelayServices& services) : TRelay(services)
{
    m_server = QStringLiteral("Icecast2");
    m_format = QStringLiteral("Unknown");
}

const PluginInfo* TRelay_Icecast2::GetPluginInfo() const
{
    return icecast2RelayInfo();
}

void TRelay_Icecast2::Update()
{
    // Built from host and port at each poll, so a changed setting takes effect at the next poll.
    Fetch(QStringLiteral("http://%1:%2/admin/stats.xml").arg(m_host, m_port), m_adminUsername,
          m_adminPassword);
}

void TRelay_Icecast2::Load(IConfigDoc& section)
{
    TRelay::Load(section);
    m_adminUsername = section.ReadString(QStringLiteral("AdminUsername"), m_adminUsername);
    m_adminPassword = section.ReadString(QStringLiteral("AdminPassword"), m_adminPassword);
}

void TRelay_Icecast2::Save(IConfigDoc& section)
{
    TRelay::Save(section);
    section.WriteString(QStringLiteral("AdminUsername"), m_adminUsername);
    section.WriteString(QStringLiteral("AdminPassword"), m_adminPassword);
}

void TRelay_Icecast2::WebDone(int code, const QString& text)
{
    if (!xmlDocumentArrived(code, text))
        return;
    // Inside parseXmlDocument, the Error thrown when there is no Vorbis bitrate service fails the
    // relay as an unreadable document.
    parseXmlDocument([&] { parse(text); });
}

void TRelay_Icecast2::parse(const QString& text)
{
    pugi::xml_document document;
    LoadRelayXml(document, text);
    const QByteArray alias = m_alias.toUtf8();
    for (const pugi::xml_node source : document.document_element().children()) {
        // Element names compare without case, the mount attribute exactly in UTF-8: alias "/live"
        // matches mount="/live" only.
        if (QString::fromUtf8(source.name()).toUpper() != QLatin1String("SOURCE") ||
            alias != source.attribute("mount").value())
            continue;
        const QString listeners = ChildText(source, "listeners");
        // An empty listeners text is read as no encoder on the mount.
        if (listeners.isEmpty()) {
            fail(QStringLiteral("No encoder connected to server"));
            return;
        }
        const QString upper = m_alias.toUpper();
        // Chosen by the alias text: "/radio.ogg" gives OGG, "/x.aac" AAC, and OGG wins when both
        // appear.
        if (upper.contains(QLatin1String(".OGG")) || upper.contains(QLatin1String(".AAC"))) {
            m_format = upper.contains(QLatin1String(".OGG")) ? QStringLiteral("OGG")
                                                             : QStringLiteral("AAC");
            if (!m_services.vorbisBitrate)
                throw Error(QStringLiteral("Unable to load Vorbis Encoder library"));
            // Missing fields default to 2 channels, 44100 and quality 0; integer division by 1000
            // turns 128000 into 128.
            m_bitrate =
                m_services.vorbisBitrate(StrToIntDef(ChildText(source, "ice-channels"), 2),
                                         StrToIntDef(ChildText(source, "ice-samplerate"), 44100),
                                         StrToFloatDef(ChildText(source, "ice-quality"), 0)) /
                1000;
        } else {
            m_format = QStringLiteral("MP3");
            m_bitrate = StrToIntDef(ChildText(source, "ice-bitrate"), 0);
        }
        m_viewers = StrToIntDef(listeners, 0);
        // 0 counts as no limit in TRelayList.
        m_viewersMax = 0;
        raiseHigh();
        succeed();
        return;
    }
    fail(QStringLiteral("No matching mount found for %1").arg(m_alias));
}

} // namespace kelvo
