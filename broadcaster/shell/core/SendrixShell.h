#pragma once

#include "broadcaster/model/IConfigDoc.h"
#include "broadcaster/shell/core/SendrixFiles.h"
#include "broadcaster/shell/core/SendrixSides.h"
#include "broadcaster/shell/core/THeartBeat.h"
#include "broadcaster/shell/core/TSendrix.h"
#include "broadcaster/shell/settings/TConfigDoc_XML.h"

#include <functional>
#include <memory>

namespace kelvo {

// The program's life between the main window's creation and its close:
// the settings document, the heart beat and the core, started and stopped
// in a fixed order, and the count of automation references that keeps the
// broadcaster from closing while a studio program is connected.
class SendrixShell
{
public:
    static constexpr const char* kAppName = "Kelvo";
    static constexpr const char* kVersion = "2.6.0";

    using SidesFactory = std::function<SendrixSides()>;

    SendrixShell(Clock& clock, MainLoop& mainLoop, SendrixFiles files, SidesFactory sides);
    ~SendrixShell();
    SendrixShell(const SendrixShell&) = delete;
    SendrixShell& operator=(const SendrixShell&) = delete;

    void StartUp();
    // Called once the settings are read: from then on an end saves them.
    std::function<void()> OnSettingsLoaded;
    // Runs once; later calls do nothing.
    void ShutDown();
    bool isShutDown() const { return m_config == nullptr; }

    void LoadSettings();
    void SaveSettings();
    // A change made in a window is written at once: a crash must not lose
    // what staff entered. While the configuration dialog edits the document
    // its OK or Cancel decides what is written. A failure is logged and
    // thrown as kelvo::Error for the window to show.
    void SaveChanges();

    // Set when the settings file could not be read at start-up; the user is told.
    const QString& startupNotice() const { return m_startupNotice; }

    Clock& clock() { return m_clock; }
    TSendrix& core() { return *m_core; }
    THeartBeat& heartBeat() { return *m_heartBeat; }
    IConfigDoc& config() { return *m_config; }
    ConfigDocPtr configDocument() const { return m_config; }

    // For the parts the core owns: logs while the core exists, also while
    // it is being freed (then nothing is logged).
    void Log(const QString& text);

    // The automation server's song change: "&name=value" pairs, percent-encoded.
    void SongChange(const QString& songInfoText);

    // Automation references held by studio programs.
    void ClientConnected();
    void ClientDisconnected();
    int ConnectedClients() const { return m_connectedClients; }
    std::function<void()> OnClientsChanged;

    // Whether the encoders window was open when the settings were last
    // saved; the main window tells it before it ends.
    bool EncodersVisible() const { return m_encodersVisible; }
    void SetEncodersVisible(bool visible) { m_encodersVisible = visible; }
    // Whether the statistics window was open when the settings were last
    // saved; the main window tells it before it ends.
    bool RelaysVisible() const { return m_relaysVisible; }
    void SetRelaysVisible(bool visible) { m_relaysVisible = visible; }

private:
    void openConfig();
    void stopCore();
    void RestoreWindows();
    void SaveWindows();

    Clock& m_clock;
    MainLoop& m_mainLoop;
    SendrixFiles m_files;
    SidesFactory m_sidesFactory;
    std::shared_ptr<TConfigDoc_XML> m_config;
    // Settings only partly read are never saved over the file.
    bool m_settingsLoaded = false;
    std::unique_ptr<THeartBeat> m_heartBeat;
    std::unique_ptr<TSendrix> m_core;
    QString m_startupNotice;
    int m_connectedClients = 0;
    // Kept as read until the encoders window exists.
    bool m_encodersVisible = false;
    bool m_relaysVisible = false;
};

} // namespace kelvo
