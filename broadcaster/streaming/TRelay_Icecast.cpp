/*
 * Asks an Icecast server for its sources and turns the line for the relay's mount into viewer and
 * bitrate figures. Update starts a new source query whose completion goes through ConsoleDone to
 * WebDone: a 403 or any other non-200 code fails with a message, while a 200 body is parsed. Load
 * and Save keep the password and the mount under the Password and Alias keys.
 */
#include "broadcaster/streaming/TRelay_Icecast.h"

#include "broadcaster/streaming/RelayPluginRecords.h"
#include "broadcaster/streaming/RelayValues.h"
#include "broadcaster/streaming/TGetIcecastSources.h"

#include <QMap>
#include <QStringList>

namespace kelvo {

TRelay_Icecast::TRelay_Icecast(const RelayServices& services) : TRelay(services)
{
    m_server = QStringLiteral("Icecast");
    m_format = QStringLiteral("MP3");
}

TRelay_Icecast::~TRelay_Icecast() = default;

const PluginInfo* TRelay_Icecast::GetPluginInfo() const
{
    return icecastRelayInfo();
}

void TRelay_Icecast::SetMount(const QString& mount)
{
    // Example: "live" becomes "/live" and "/live" stays as it is; parse looks for the exact tag
    // "[Mountpoint: /live]", so the slash matters.
    m_mount = mount.startsWith(QLatin1Char('/')) ? mount : QLatin1Char('/') + mount;
}

void TRelay_Icecast::Update()
{
    m_query.reset();
    m_query = std::make_unique<TGetIcecastSources>(
        m_services.mainLoop, m_host, m_port, m_password,
        TGetIcecastSources::Timing{m_services.consoleConnectMs, m_services.consoleTotalMs, 1000});
    m_query->setOnDone([this](int code, const QString& text) { ConsoleDone(code, text); });
    m_query->start();
}

void TRelay_Icecast::Load(IConfigDoc& section)
{
    TRelay::Load(section);
    m_password = section.ReadString(QStringLiteral("Password"), m_password);
    SetMount(section.ReadString(QStringLiteral("Alias"), m_mount));
}

void TRelay_Icecast::Save(IConfigDoc& section)
{
    TRelay::Save(section);
    section.WriteString(QStringLiteral("Password"), m_password);
    section.WriteString(QStringLiteral("Alias"), m_mount);
}

// A parse that fails is answered as the console query's own failure.
void TRelay_Icecast::ConsoleDone(int code, const QString& text)
{
    try {
        WebDone(code, text);
    } catch (const std::exception& e) {
        // The failure message then reads "501: Error retrieving data from Icecast".
        WebDone(501, QString::fromUtf8(e.what()));
    }
}

void TRelay_Icecast::WebDone(int code, const QString& text)
{
    if (code == 403) {
        fail(QStringLiteral("Error: Invalid password for mount (%1)").arg(m_mount));
        return;
    }
    if (code != 200) {
        fail(QStringLiteral("%1: Error retrieving data from Icecast").arg(code));
        return;
    }
    parse(text);
}

void TRelay_Icecast::parse(const QString& text)
{
    QStringList lines = text.split(QLatin1String("\r\n"));
    // An empty text still splits into one empty element, so there is always an element to remove.
    lines.removeLast(); // what follows the last line end
    const QString tag = QStringLiteral("[Mountpoint: %1]").arg(m_mount);
    const auto found = std::find_if(lines.cbegin(), lines.cend(),
                                    [&](const QString& line) { return line.contains(tag); });
    if (found == lines.cend()) {
        fail(QStringLiteral("Mount not found... (%1)").arg(m_mount));
        return;
    }
    QMap<QString, QString> values;
    QString rest = *found;
    // Each pass takes one bracketed field. Example: "[Mountpoint: /live][Clients: 5][Stream
    // Bitrate: 128]" yields MOUNTPOINT=/live, CLIENTS=5 and STREAM BITRATE=128, because keys are
    // upper-cased and colon + 2 skips the colon and the space after it.
    for (qsizetype open = rest.indexOf(QLatin1Char('[')); open >= 0;
         open = rest.indexOf(QLatin1Char('['))) {
        rest = rest.mid(open + 1);
        const qsizetype colon = rest.indexOf(QLatin1Char(':'));
        const QString key = rest.left(colon).toUpper();
        // A field without a colon keeps the whole rest as its key (left of -1 returns everything),
        // gets an empty value and ends the loop.
        rest = colon < 0 ? QString() : rest.mid(colon + 2);
        const qsizetype close = rest.indexOf(QLatin1Char(']'));
        values.insert(key, rest.left(close));
        rest = close < 0 ? QString() : rest.mid(close + 1);
    }
    m_viewers = StrToIntDef(values.value(QStringLiteral("CLIENTS")), 0);
    raiseHigh();
    m_viewersMax = 0;
    m_bitrate = StrToIntDef(values.value(QStringLiteral("STREAM BITRATE")), 0);
    succeed();
}

} // namespace kelvo
