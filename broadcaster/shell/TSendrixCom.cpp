/*
 * Publishes the broadcaster's automation object on D-Bus in a reduced form. SongChange, Active and
 * Visible reach the shell and its window; the Config method always fails, and the encoder and
 * relay members exist but give fixed answers or throw when asked to show or record. The server's
 * client count is turned into one ClientConnected or ClientDisconnected call per client.
 */
#include "broadcaster/shell/TSendrixCom.h"

#include "platform/core/Error.h"

namespace kelvo {
namespace {

Error notAvailable(const char* what)
{
    return Error(QStringLiteral("%1 is not available in this version of the broadcaster")
                     .arg(QLatin1String(what)));
}

} // namespace

TSendrixCom::TSendrixCom(QDBusConnection bus, SendrixShell& shell, Window window, QObject* parent)
    : QObject(parent), m_shell(shell), m_window(std::move(window)),
      m_server(std::move(bus), QLatin1String(kBusName), QLatin1String(kPath),
               QLatin1String(kInterface))
{
    // A handler that accepts any call and returns no values.
    auto none = [](const QVariantList&) { return QVariantList{}; };

    m_server.addMethod(
        {QStringLiteral("Config"), QString(), QString(), [](const QVariantList&) -> QVariantList {
             // The dialog is never offered here, so every call reports that it is not available.
             throw notAvailable("The configuration dialog");
         }});
    m_server.addMethod({QStringLiteral("SongChange"), QStringLiteral("s"), QString(),
                        [this](const QVariantList& args) {
                            // The text is passed on with no check of its length.
                            m_shell.SongChange(args.at(0).toString());
                            return QVariantList{};
                        }});
    m_server.addProperty({QStringLiteral("Active"), QStringLiteral("b"),
                          [this] { return QVariant(m_shell.core().Active()); },
                          [this](const QVariant& v) { m_shell.core().SetActive(v.toBool()); }});
    m_server.addProperty({QStringLiteral("Visible"), QStringLiteral("b"),
                          [this] { return QVariant(m_window.visible()); },
                          [this](const QVariant& v) { m_window.setVisible(v.toBool()); }});
    // The encoders and statistics windows and the relay list come later: until
    // then nothing is shown or recorded, the lists are empty, and a request to
    // show or record says so instead of pretending.
    auto hiddenWindow = [](const char* what) {
        // Setting false is accepted silently; only a request to show or record throws.
        return [what](const QVariant& v) {
            if (v.toBool())
                throw notAvailable(what);
        };
    };
    m_server.addProperty({QStringLiteral("Encoders_visible"), QStringLiteral("b"),
                          [] { return QVariant(false); }, hiddenWindow("The encoders window")});
    m_server.addProperty({QStringLiteral("Encoders_recording"), QStringLiteral("b"),
                          [] { return QVariant(false); },
                          hiddenWindow("Recording by the encoders")});
    // Calls are accepted and the script is dropped.
    m_server.addMethod(
        {QStringLiteral("Encoders_WriteScript"), QStringLiteral("ss"), QString(), none});
    m_server.addProperty({QStringLiteral("Relays_visible"), QStringLiteral("b"),
                          [] { return QVariant(false); }, hiddenWindow("The statistics window")});
    m_server.addMethod({QStringLiteral("Relays_update"), QString(), QString(), none});
    // The empty setter makes these properties read-only.
    m_server.addProperty(
        {QStringLiteral("Relays_viewers"), QStringLiteral("i"), [] { return QVariant(0); }, {}});
    // This one is typed as a string, so its fixed answer is the text "0".
    m_server.addProperty({QStringLiteral("Relays_viewers_max"),
                          QStringLiteral("s"),
                          [] { return QVariant(QStringLiteral("0")); },
                          {}});
    m_server.addProperty({QStringLiteral("Relays_viewers_high"),
                          QStringLiteral("i"),
                          [] { return QVariant(0); },
                          {}});

    connect(&m_server, &AutomationServer::clientsChanged, this, &TSendrixCom::clientsChanged);
}

void TSendrixCom::start()
{
    m_server.start();
}

void TSendrixCom::clientsChanged(int count)
{
    // The shell is told once for each client: a change from 1 to 3 gives two ClientConnected
    // calls, and from 3 to 0 three ClientDisconnected calls.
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
