#pragma once

#include <QString>
#include <QStringList>

namespace kelvo::demo {

// The demo's road to listeners, added to a demo suite root: a private
// icecast2 configuration on a loopback port, Sendrix's settings with one Ogg
// encoder that starts by itself and streams to it, and the switch line that
// links Tessaly to Sendrix.
class DemoBroadcast
{
public:
    static constexpr const char* kMount = "/live.ogg";
    static constexpr int kTessalySwitchLine = 19;

    struct Settings
    {
        QString root;          // the suite root
        QString icecastFolder; // icecast.xml and the log folder go here
        int port = 0;          // icecast's listen port on 127.0.0.1
        QString sourcePassword;
        QString adminPassword;
        // icecast2 refuses to run as root: it then hands itself to nobody.
        bool handToNobody = false;
    };

    explicit DemoBroadcast(Settings settings);

    // Writes everything (replacing what an earlier run wrote) and returns
    // lines telling what was made. Throws kelvo::Error on failure.
    QStringList build() const;

    QString icecastConfig() const;
    QString listenerAddress() const;

    // A port on 127.0.0.1 that nothing listens on right now.
    static int freeLoopbackPort();

private:
    void writeIcecastConfig() const;
    void writeSendrixSettings() const;
    void switchTessalyOn() const;

    Settings m_settings;
};

} // namespace kelvo::demo
