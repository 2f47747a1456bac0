/*
 * Runs the program's life in a fixed order. StartUp opens the settings file, creates the heart
 * beat and then the core from the sides factory, loads the settings and starts the core. ShutDown
 * works back through the same steps and saves before the core goes. m_settingsLoaded gates every
 * save, so settings read only in part never overwrite the file, and a null m_config marks the
 * shell as shut down.
 */
#include "broadcaster/shell/core/SendrixShell.h"

#include "broadcaster/model/SongTemplates.h"
#include "platform/core/Error.h"

#include <QFile>

namespace kelvo {

SendrixShell::SendrixShell(Clock& clock, MainLoop& mainLoop, SendrixFiles files, SidesFactory sides)
    : m_clock(clock), m_mainLoop(mainLoop), m_files(std::move(files)),
      m_sidesFactory(std::move(sides))
{
}

SendrixShell::~SendrixShell()
{
    ShutDown();
}

void SendrixShell::openConfig()
{
    try {
        m_config = std::make_shared<TConfigDoc_XML>(m_files.config);
    } catch (const ConfigDocUnreadable& e) {
        // Never overwrite a file we could not read: the user may want it back.
        const QString aside = m_files.config + QStringLiteral(".bad");
        // An older aside file is removed first so that the rename can take its name.
        QFile::remove(aside);
        const bool moved = QFile::rename(m_files.config, aside);
        m_startupNotice = e.text() + QLatin1Char(' ') +
                          (moved ? QStringLiteral("It was moved to %1; Sendrix starts with its "
                                                  "default settings.")
                                       .arg(aside)
                                 : QStringLiteral("It could not be moved aside; Sendrix starts "
                                                  "with its default settings."));
        // After a successful move the path is free for a new document. After a failed move the
        // unreadable file's path is not passed, so that file is not written over.
        m_config = std::make_shared<TConfigDoc_XML>(moved ? m_files.config : QString());
    }
    m_config->SetEditMode(false);
}

void SendrixShell::Log(const QString& text)
{
    // std::unique_ptr::reset stores null before it deletes the core, so messages from parts freed
    // with the core find no core and are dropped.
    if (TSendrix* core = m_core.get())
        core->Log(text);
}

void SendrixShell::StartUp()
{
    openConfig();
    m_heartBeat = std::make_unique<THeartBeat>(m_clock, m_mainLoop);
    m_core = std::make_unique<TSendrix>(QString::fromLatin1(kAppName),
                                        QString::fromLatin1(kVersion), m_clock, m_files.log,
                                        m_sidesFactory ? m_sidesFactory() : SendrixSides{});
    m_config->SetBadValueHandler([this](const QString& text) { Log(text); });
    LoadSettings();
    // This is set only after LoadSettings returns, so a load that throws leaves saving off.
    m_settingsLoaded = true;
    if (OnSettingsLoaded)
        OnSettingsLoaded();
    m_core->Log(QStringLiteral("Sendrix initialized."));
    if (!m_startupNotice.isEmpty())
        m_core->Log(m_startupNotice);
    // Only kelvo::Error is caught here. The notice then holds both the unreadable-file text and
    // the start-up failure, separated by a blank line.
    try {
        m_core->Startup(*m_heartBeat);
    } catch (const Error& e) {
        // A failed auto start leaves the broadcaster idle; the user is told.
        m_core->Log(e.text());
        m_startupNotice +=
            (m_startupNotice.isEmpty() ? QString() : QStringLiteral("\n\n")) + e.text();
    }
    RestoreWindows();
}

void SendrixShell::ShutDown()
{
    if (!m_config)
        return;
    // A start-up that failed half-way leaves parts unmade.
    if (m_heartBeat)
        m_heartBeat->Clear();
    if (m_core)
        stopCore();
    // The config is released after the core because stopCore saves into it; releasing it also
    // marks the shell as shut down.
    m_config.reset();
    if (m_heartBeat) {
        m_heartBeat->Shutdown();
        m_heartBeat.reset();
    }
}

void SendrixShell::stopCore()
{
    if (m_settingsLoaded) {
        try {
            SaveSettings();
        } catch (const Error& e) {
            m_core->Log(QStringLiteral("Saving the settings failed: ") + e.text());
        }
    }
    // A failed save is logged and stopping still runs, and a failed stop is logged and the core is
    // still freed.
    try {
        m_core->Stop();
    } catch (const Error& e) {
        m_core->Log(QStringLiteral("Stopping the capture failed: ") + e.text());
    }
    m_core->Log(QStringLiteral("Shutting down..."));
    m_core.reset();
}

void SendrixShell::LoadSettings()
{
    m_core->Load(*m_config->GetSection(QStringLiteral("Qor")));
}

void SendrixShell::SaveSettings()
{
    SaveWindows();
    m_core->Save(*m_config->GetSection(QStringLiteral("Qor")));
    m_config->Save();
}

void SendrixShell::SaveChanges()
{
    // Nothing is saved before the settings are loaded, after shut-down, or while the configuration
    // dialog holds the document in edit mode.
    if (!m_config || !m_settingsLoaded || m_config->GetEditMode())
        return;
    try {
        SaveSettings();
    } catch (const Error& e) {
        const Error failed(QStringLiteral("Saving the settings failed: ") + e.text());
        Log(failed.text());
        throw failed;
    }
}

void SendrixShell::RestoreWindows()
{
    const ConfigDocPtr gui = m_config->GetSection(QStringLiteral("GUI"));
    m_encodersVisible = gui->ReadBool(QStringLiteral("EncodersVisible"), false);
    m_relaysVisible = gui->ReadBool(QStringLiteral("RelaysVisible"), false);
}

void SendrixShell::SaveWindows()
{
    const ConfigDocPtr gui = m_config->GetSection(QStringLiteral("GUI"));
    gui->WriteBool(QStringLiteral("EncodersVisible"), m_encodersVisible);
    gui->WriteBool(QStringLiteral("RelaysVisible"), m_relaysVisible);
}

void SendrixShell::SongChange(const QString& songInfoText)
{
    m_core->SongChange(ParseSongInfo(songInfoText, QLatin1Char('&')));
}

void SendrixShell::ClientConnected()
{
    ++m_connectedClients;
    if (OnClientsChanged)
        OnClientsChanged();
}

void SendrixShell::ClientDisconnected()
{
    --m_connectedClients;
    if (OnClientsChanged)
        OnClientsChanged();
}

} // namespace kelvo
