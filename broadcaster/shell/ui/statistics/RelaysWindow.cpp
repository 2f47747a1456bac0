/*
 * Creates the statistics window on the first Show and wires it up once. Later Show calls only show
 * and raise it; Hide closes it but keeps it; Free tears it down.
 */
#include "broadcaster/shell/ui/statistics/RelaysWindow.h"

#include "broadcaster/shell/ui/statistics/TfoKelvoRelays.h"

namespace kelvo {

RelaysWindow::RelaysWindow(Clock& clock, QString guiIniPath, TfrmRelayEdit::ConfigPages pages)
    : m_clock(clock), m_guiIniPath(std::move(guiIniPath)), m_pages(std::move(pages))
{
}

RelaysWindow::~RelaysWindow()
{
    Free();
}

bool RelaysWindow::Visible() const
{
    return m_window && m_window->isVisible();
}

void RelaysWindow::Show(TRelayList& relays, IPluginList& relayKinds, IConfigDoc& config)
{
    if (!m_window) {
        m_window = std::make_unique<TfoKelvoRelays>(m_clock, m_guiIniPath, m_pages);
        // The callback goes through the member on each call, so callers may set OnSettingsChanged
        // after the window is made.
        m_window->relayEdit().OnSettingsChanged = [this] {
            if (OnSettingsChanged)
                OnSettingsChanged();
        };
        QObject::connect(m_window.get(), &TfoKelvoRelays::visibilityChanged, [this](bool visible) {
            if (OnVisibilityChanged)
                OnVisibilityChanged(visible);
        });
        m_window->Init(relays, relayKinds, config);
        m_window->setOwner(m_owner);
        m_window->followOwnerActivation();
        m_window->RestorePosition();
    }
    m_window->show();
    m_window->raise();
}

void RelaysWindow::Hide()
{
    if (m_window)
        m_window->close();
}

void RelaysWindow::Free()
{
    if (!m_window)
        return;
    // Signals are blocked first so the close below does not report a visibility change during
    // teardown. Done then detaches the frames before the window is destroyed.
    m_window->blockSignals(true);
    m_window->close();
    m_window->Done();
    m_window.reset();
}

} // namespace kelvo
