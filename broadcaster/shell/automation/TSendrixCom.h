#pragma once

#include "broadcaster/shell/core/SendrixShell.h"
#include "platform/automation/AutomationServer.h"

#include <functional>

namespace kelvo {

class TRelayList;

// Sendrix's automation object on the session bus: org.kelvo.Sendrix,
// /SendrixCom. Every reference a client holds counts as one connected module.
// The references of a studio that crashed are kept for the grace period of
// the settings (Qor/Automation/ClientGraceMinutes), so the stream stays on
// the air while the studio is started again.
class TSendrixCom : public QObject
{
    Q_OBJECT
public:
    static constexpr const char* kBusName = "org.kelvo.Sendrix";
    static constexpr const char* kPath = "/SendrixCom";
    static constexpr const char* kInterface = "org.kelvo.Sendrix.SendrixCom";
    // The longest song-change text taken, in characters.
    static constexpr int kLongestSongChange = 16384;
    static constexpr int kDefaultGraceMinutes = 10;
    // One day at most: a longer wait is a typing error.
    static constexpr int kLongestGraceMinutes = 24 * 60;
    // The longest script command taken (type and command together), in characters.
    static constexpr int kLongestScriptCommand = 16384;

    // What the members need of the main window.
    struct Window
    {
        std::function<bool()> visible;
        std::function<void(bool)> setVisible;
        // The modal configuration dialog; returns when it closes.
        std::function<void()> configure;
        std::function<bool()> encodersVisible;
        std::function<void(bool)> setEncodersVisible;
        std::function<bool()> relaysVisible;
        std::function<void(bool)> setRelaysVisible;
    };

    TSendrixCom(QDBusConnection bus, SendrixShell& shell, Window window, QObject* parent = nullptr);

    // Claims the bus name; throws kelvo::Error.
    void start();

signals:
    // The last reference went (a program the bus started ends then).
    void lastReleased();
    // The session bus ended (a logout ends its daemon): no studio can reach
    // or release Sendrix any more. Emitted once.
    void busLost();

public:
    // The grace period in the settings; the default when unset or out of
    // range, written back so that the file shows what is used.
    static int graceMinutes(IConfigDoc& qor);

private slots:
    void busDisconnected();

private:
    void clientsChanged(int count);
    void songChange(const QString& text);
    void writeScript(const QString& key, const QString& value);
    // Throws kelvo::Error while there are none.
    IEncoderSide& encoders();
    void addEncoderMembers();
    // Throws kelvo::Error while there is no relay side.
    TRelayList& relays();
    void addRelayMembers();

    SendrixShell& m_shell;
    Window m_window;
    AutomationServer m_server;
    int m_counted = 0;
    bool m_busLost = false;
};

} // namespace kelvo
