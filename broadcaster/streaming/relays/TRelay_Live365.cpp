/*
 * Polls the service's member statistics and reads one comma-separated line: field 1 the stream
 * kind, 2 the on/off state, 3 and 4 the listener count and limit, 7 and 8 host and port. The kind
 * names the server through SetStreamType, and the details and URL are rebuilt from the username.
 */
#include "broadcaster/streaming/relays/TRelay_Live365.h"

#include "broadcaster/streaming/relays/RelayPluginRecords.h"
#include "broadcaster/streaming/relays/RelayValues.h"

#include <QStringList>

namespace kelvo {
namespace {

// Fields up to index 8 are read; fewer than 11 fields is taken as a refused login.
constexpr int kFewestFields = 11;

} // namespace

TRelay_Live365::TRelay_Live365(const RelayServices& services) : TRelay(services)
{
    m_server = QStringLiteral("Live365");
    m_format = QStringLiteral("MP3");
}

const PluginInfo* TRelay_Live365::GetPluginInfo() const
{
    return live365RelayInfo();
}

void TRelay_Live365::Update()
{
    // The host comes from the services, not from m_host, which the answer overwrites.
    Fetch(QStringLiteral("http://%1/cgi-bin/bcinfo.cgi?membername=%2&password=%3&version=2")
              .arg(m_services.live365StatsHost, m_username, m_password));
}

void TRelay_Live365::Load(IConfigDoc& section)
{
    TRelay::Load(section);
    m_username = section.ReadString(QStringLiteral("Username"), m_username);
    m_password = section.ReadString(QStringLiteral("Password"), m_password);
    SetStreamType(section.ReadString(QStringLiteral("StreamType"), m_streamType));
}

void TRelay_Live365::Save(IConfigDoc& section)
{
    TRelay::Save(section);
    section.WriteString(QStringLiteral("Username"), m_username);
    section.WriteString(QStringLiteral("Password"), m_password);
    section.WriteString(QStringLiteral("StreamType"), m_streamType);
}

void TRelay_Live365::WebDone(int code, const QString& text)
{
    if (code != 200) {
        // The answer text itself follows the prefix.
        fail(QStringLiteral("Error getting stats: ") + text);
        return;
    }
    const QStringList fields = text.split(QLatin1Char(','));
    if (fields.size() < kFewestFields) {
        fail(QStringLiteral("Invalid username or password"));
        return;
    }
    const QString& kind = fields[1];
    SetStreamType(kind == QLatin1String("LI")   ? QStringLiteral("Live")
                  : kind == QLatin1String("RE") ? QStringLiteral("Relay")
                                                : QStringLiteral("Unkown"));
    // An unreadable count keeps the previous value instead of resetting it.
    m_viewers = StrToIntDef(fields[3], m_viewers);
    m_viewersMax = StrToIntDef(fields[4], m_viewersMax);
    raiseHigh();
    if (fields[7] != QLatin1String("0.0.0.0")) {
        m_host = fields[7];
        m_port = fields[8];
    }
    // Set here rather than through succeed(); the relay is active only when field 2 is "ON", so
    // "OFF" keeps status "OK" while GetViewers reports 0.
    m_status = QStringLiteral("OK");
    m_active = fields[2] == QLatin1String("ON");
    BuildDetails();
}

void TRelay_Live365::BuildDetails()
{
    m_url = QStringLiteral("javascript:live365('%1')").arg(m_username);
    m_details = m_url;
}

void TRelay_Live365::SetStreamType(const QString& type)
{
    m_streamType = type;
    // "RE" in the answer gives type "Relay" and server "Live365 (R)".
    m_server = type == QLatin1String("Live")    ? QStringLiteral("Live365 (L)")
               : type == QLatin1String("Relay") ? QStringLiteral("Live365 (R)")
                                                : QStringLiteral("Live365 (?)");
    // Details depend on the username only, so they are rebuilt at each type change, including
    // during Load.
    BuildDetails();
}

} // namespace kelvo
