/*
 * Each poll starts a fresh console query for the source list with host, port and password; its
 * answer comes back through ConsoleDone to WebDone, where 403 and any other non-200 code fail the
 * relay. A 200 answer is split into lines, the line tagged with the configured mount is found, and
 * its bracketed "[Key: value]" pairs give the client count and bitrate.
 */
#include "broadcaster/streaming/relays/TRelay_Icecast.h"

#include "broadcaster/streaming/relays/RelayPluginRecords.h"
#include "broadcaster/streaming/relays/RelayValues.h"
#include "broadcaster/streaming/relays/TGetIcecastSources.h"
#include "platform/core/Error.h"

#include <QMap>
#include <QRegularExpression>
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
    // "live" becomes "/live"; "/live" stays as it is.
    m_mount = mount.startsWith(QLatin1Char('/')) ? mount : QLatin1Char('/') + mount;
}

void TRelay_Icecast::Update()
{
    // The old query is released first, so only one exists at a time.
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
    // A stored mount without "/" gets one on load.
    SetMount(section.ReadString(QStringLiteral("Alias"), m_mount));
}

void TRelay_Icecast::Save(IConfigDoc& section)
{
    TRelay::Save(section);
    section.WriteString(QStringLiteral("Password"), m_password);
    section.WriteString(QStringLiteral("Alias"), m_mount);
}

// A parse that fails is answered as the console query's own failure; a
// fault of this code is no parse failure and goes on.
void TRelay_Icecast::ConsoleDone(int code, const QString& text)
{
    try {
        WebDone(code, text);
    } catch (const Error& e) {
        // The 501 takes the non-200 branch, so the relay fails with "501: Error retrieving data
        // from Icecast" and e.text() is not shown.
        WebDone(501, e.text());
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
    // Consoles end their lines with CR LF or with LF alone.
    static const QRegularExpression lineEnd(QStringLiteral("\r?\n"));
    QStringList lines = text.split(lineEnd);
    // "a\r\nb\r\n" splits into "a", "b" and "", and the empty tail goes; a text with no line end
    // leaves no line, so the mount is then not found.
    lines.removeLast(); // what follows the last line end
    // The closing bracket keeps "/live" from matching "/live2"; the first line holding the tag is
    // used.
    const QString tag = QStringLiteral("[Mountpoint: %1]").arg(m_mount);
    const auto found = std::find_if(lines.cbegin(), lines.cend(),
                                    [&](const QString& line) { return line.contains(tag); });
    if (found == lines.cend()) {
        fail(QStringLiteral("Mount not found... (%1)").arg(m_mount));
        return;
    }
    // "[Key: value]" pairs, read by position: a long line is never copied
    // piece by piece.
    QMap<QString, QString> values;
    const QString& line = *found;
    // "[Clients: 3][Stream Bitrate: 128]" gives CLIENTS "3" and STREAM BITRATE "128"; keys are
    // upper-cased so the console's casing does not matter, and the value starts two past the colon
    // to skip ": ".
    for (qsizetype open = line.indexOf(QLatin1Char('[')); open >= 0;) {
        const qsizetype keyStart = open + 1;
        const qsizetype colon = line.indexOf(QLatin1Char(':'), keyStart);
        // A "[" with no colon after it stores the rest of the line as a key with an empty value
        // and ends the scan.
        if (colon < 0) {
            values.insert(line.mid(keyStart).toUpper(), QString());
            break;
        }
        // Clamped so a colon at the very end does not start the value past the line.
        const qsizetype valueStart = std::min(colon + 2, line.size());
        const qsizetype close = line.indexOf(QLatin1Char(']'), valueStart);
        values.insert(line.mid(keyStart, colon - keyStart).toUpper(),
                      line.mid(valueStart, close < 0 ? -1 : close - valueStart));
        // A missing "]" takes the rest of the line as the value and ends the scan.
        open = close < 0 ? -1 : line.indexOf(QLatin1Char('['), close + 1);
    }
    m_viewers = StrToIntDef(values.value(QStringLiteral("CLIENTS")), 0);
    raiseHigh();
    // The console gives no limit; 0 counts as none, so TRelayList reports its total as
    // "Unlimited".
    m_viewersMax = 0;
    m_bitrate = StrToIntDef(values.value(QStringLiteral("STREAM BITRATE")), 0);
    succeed();
}

} // namespace kelvo
