/*
 * Publishes the broadcaster's automation object on D-Bus. Each member forwards to the shell's
 * window callbacks or to the core's encoders and relays, and throws a "not available" error when
 * the part or callback it needs is absent. Song changes and script commands are refused beyond set
 * lengths. The client grace period comes from the "Qor/Automation" settings, the server's client
 * count becomes one ClientConnected or ClientDisconnected call per client, and losing the bus
 * releases every counted client once.
 */
#include "broadcaster/shell/automation/TSendrixCom.h"

#include "broadcaster/streaming/relays/TRelayList.h"
#include "platform/core/Error.h"

#include <utility>

namespace kelvo {
namespace {

Error notAvailable(const char* what)
{
    return Error(QStringLiteral("%1 is not available in this version of the broadcaster")
                     .arg(QLatin1String(what)));
}

QString minutesText(int minutes)
{
    // Zero gives "0 minutes"; only 1 takes the singular.
    return minutes == 1 ? QStringLiteral("1 minute") : QStringLiteral("%1 minutes").arg(minutes);
}

} // namespace

TSendrixCom::TSendrixCom(QDBusConnection bus, SendrixShell& shell, Window window, QObject* parent)
    : QObject(parent), m_shell(shell), m_window(std::move(window)),
      m_server(bus, QLatin1String(kBusName), QLatin1String(kPath), QLatin1String(kInterface),
               shell.clock())
{
    // The bus library tells its own end of the connection as this signal.
    bus.connect(QString(), QStringLiteral("/org/freedesktop/DBus/Local"),
                QStringLiteral("org.freedesktop.DBus.Local"), QStringLiteral("Disconnected"), this,
                SLOT(busDisconnected()));
    // Without a config document the default is used, and nothing is written back.
    const int grace =
        m_shell.configDocument()
            ? graceMinutes(*m_shell.configDocument()->GetSection(QStringLiteral("Qor")))
            : kDefaultGraceMinutes;
    // Minutes to milliseconds in 64-bit arithmetic: 5 gives 300000.
    m_server.setVanishedGraceMs(std::int64_t(grace) * 60 * 1000);
    // The grace is captured by value, so the logged period is the one read here.
    connect(&m_server, &AutomationServer::referencesKept, this, [this, grace](const QString& who) {
        m_shell.Log(QStringLiteral("A studio (%1) ended without releasing Sendrix: its reference "
                                   "is kept for %2, for it to link again.")
                        .arg(who, minutesText(grace)));
    });
    connect(&m_server, &AutomationServer::keptReferencesDropped, this,
            [this, grace](const QString& who) {
                m_shell.Log(QStringLiteral("The reference of the studio (%1) that ended without "
                                           "releasing Sendrix was dropped after %2.")
                                .arg(who, minutesText(grace)));
            });
    m_server.addMethod(
        {QStringLiteral("Config"), QString(), QString(), [this](const QVariantList&) {
             // An unset configure callback throws instead of being called.
             if (!m_window.configure)
                 throw notAvailable("The configuration dialog");
             m_window.configure();
             return QVariantList{};
         }});
    m_server.addMethod({QStringLiteral("SongChange"), QStringLiteral("s"), QString(),
                        [this](const QVariantList& args) {
                            songChange(args.at(0).toString());
                            return QVariantList{};
                        }});
    m_server.addProperty({QStringLiteral("Active"), QStringLiteral("b"),
                          [this] { return QVariant(m_shell.core().Active()); },
                          [this](const QVariant& v) { m_shell.core().SetActive(v.toBool()); }});
    m_server.addProperty({QStringLiteral("Visible"), QStringLiteral("b"),
                          [this] { return QVariant(m_window.visible()); },
                          [this](const QVariant& v) { m_window.setVisible(v.toBool()); }});
    addEncoderMembers();
    addRelayMembers();
    connect(&m_server, &AutomationServer::clientsChanged, this, &TSendrixCom::clientsChanged);
}

void TSendrixCom::songChange(const QString& text)
{
    // The text goes into the log and to every encoder: a flood of huge
    // texts must not fill the disc.
    if (text.size() > kLongestSongChange)
        throw Error(QStringLiteral("Song change refused: its text has %1 characters, more than "
                                   "the %2 a song change may have")
                        .arg(text.size())
                        .arg(kLongestSongChange));
    m_shell.SongChange(text);
}

// Key and value count together: a 10-character key with a 20-character value is 30 against the
// limit.
void TSendrixCom::writeScript(const QString& key, const QString& value)
{
    // Every encoder puts the command into its stream and archive.
    const qsizetype length = key.size() + value.size();
    if (length > kLongestScriptCommand)
        throw Error(QStringLiteral("Script command refused: it has %1 characters, more than "
                                   "the %2 a script command may have")
                        .arg(length)
                        .arg(kLongestScriptCommand));
    encoders().WriteScript(key, value);
}

IEncoderSide& TSendrixCom::encoders()
{
    // The core may have no encoders; every encoder member goes through this check.
    IEncoderSide* side = m_shell.core().encoders();
    if (!side)
        throw notAvailable("The encoders");
    return *side;
}

void TSendrixCom::addEncoderMembers()
{
    // With no getter callback the window reports hidden; the setter checks for encoders first and
    // then for the window callback.
    m_server.addProperty(
        {QStringLiteral("Encoders_visible"), QStringLiteral("b"),
         [this] { return QVariant(m_window.encodersVisible && m_window.encodersVisible()); },
         [this](const QVariant& v) {
             // Without encoders or a window there is nothing to show.
             encoders();
             if (!m_window.setEncodersVisible)
                 throw notAvailable("The encoders window");
             m_window.setEncodersVisible(v.toBool());
         }});
    m_server.addProperty({QStringLiteral("Encoders_recording"), QStringLiteral("b"),
                          [this] {
                              const IEncoderSide* side = m_shell.core().encoders();
                              // Reading gives false without encoders instead of throwing, while
                              // setting throws.
                              return QVariant(side != nullptr && side->GetRecording());
                          },
                          [this](const QVariant& v) { encoders().SetRecording(v.toBool()); }});
    m_server.addMethod({QStringLiteral("Encoders_WriteScript"), QStringLiteral("ss"), QString(),
                        [this](const QVariantList& args) {
                            writeScript(args.at(0).toString(), args.at(1).toString());
                            return QVariantList{};
                        }});
}

TRelayList& TSendrixCom::relays()
{
    IRelaySide* side = m_shell.core().relays();
    if (!side)
        throw notAvailable("The relays");
    return side->Relays();
}

void TSendrixCom::addRelayMembers()
{
    m_server.addProperty(
        {QStringLiteral("Relays_visible"), QStringLiteral("b"),
         [this] { return QVariant(m_window.relaysVisible && m_window.relaysVisible()); },
         [this](const QVariant& v) {
             // Without relays or a window there is nothing to show.
             relays();
             if (!m_window.setRelaysVisible)
                 throw notAvailable("The statistics window");
             m_window.setRelaysVisible(v.toBool());
         }});
    m_server.addMethod(
        {QStringLiteral("Relays_update"), QString(), QString(), [this](const QVariantList&) {
             relays().UpdateAll();
             return QVariantList{};
         }});
    // These getters throw when there are no relays, unlike Encoders_recording.
    m_server.addProperty({QStringLiteral("Relays_viewers"),
                          QStringLiteral("i"),
                          [this] { return QVariant(relays().GetViewers()); },
                          {}});
    m_server.addProperty({QStringLiteral("Relays_viewers_high"),
                          QStringLiteral("i"),
                          [this] { return QVariant(relays().GetViewersHigh()); },
                          {}});
    // Typed as a string; GetViewersMax's value is returned as the variant.
    m_server.addProperty({QStringLiteral("Relays_viewers_max"),
                          QStringLiteral("s"),
                          [this] { return QVariant(relays().GetViewersMax()); },
                          {}});
}

int TSendrixCom::graceMinutes(IConfigDoc& qor)
{
    const ConfigDocPtr section = qor.GetSection(QStringLiteral("Automation"));
    const QString key = QStringLiteral("ClientGraceMinutes");
    // A missing or out-of-range value falls back to the default: -3 gives kDefaultGraceMinutes.
    std::int64_t minutes = section->ReadInteger(key, kDefaultGraceMinutes);
    if (minutes < 0 || minutes > kLongestGraceMinutes)
        minutes = kDefaultGraceMinutes;
    // Written back so the settings hold the value in use.
    section->WriteInteger(key, minutes);
    return int(minutes);
}

void TSendrixCom::start()
{
    m_server.start();
}

void TSendrixCom::busDisconnected()
{
    // std::exchange makes this run once; later Disconnected signals return here.
    if (std::exchange(m_busLost, true))
        return;
    // Nobody can release the references any more: they would only keep
    // staff from closing the program.
    while (m_counted > 0) {
        --m_counted;
        m_shell.ClientDisconnected();
    }
    emit busLost();
}

void TSendrixCom::clientsChanged(int count)
{
    // Steps one call per client: from 1 to 3 gives two ClientConnected calls.
    while (m_counted < count) {
        ++m_counted;
        m_shell.ClientConnected();
    }
    while (m_counted > count) {
        --m_counted;
        m_shell.ClientDisconnected();
    }
    // Emitted on each report of zero clients, even when none were counted before.
    if (count == 0)
        emit lastReleased();
}

} // namespace kelvo
