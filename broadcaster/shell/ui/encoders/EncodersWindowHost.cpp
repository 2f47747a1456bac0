/*
 * Owns the encoders window and creates it on demand. The first show builds the window, wires its
 * signals to the host's callbacks, hands it the list and restores its position; later shows only
 * show and raise it again. Freeing blocks the window's signals first, so closing it reports no
 * hide.
 */
#include "broadcaster/shell/ui/encoders/EncodersWindowHost.h"

#include "broadcaster/shell/ui/encoders/TfoKelvoEncoders.h"

namespace kelvo {

EncodersWindowHost::EncodersWindowHost(EncodersFrameServices services, QString guiIniPath)
    : m_services(std::move(services)), m_guiIniPath(std::move(guiIniPath))
{
}

EncodersWindowHost::~EncodersWindowHost()
{
    FreeEncodersWindow();
}

bool EncodersWindowHost::EncodersWindowVisible() const
{
    return m_window && m_window->isVisible();
}

void EncodersWindowHost::ShowEncodersWindow(TEncoderList& encoders)
{
    if (!m_window) {
        m_window = std::make_unique<TfoKelvoEncoders>(m_services, m_guiIniPath);
        QObject::connect(m_window.get(), &TfoKelvoEncoders::visibilityChanged,
                         [this](bool visible) {
                             // The callbacks are checked when each signal arrives, so they may be
                             // set or changed after the window exists.
                             if (OnVisibilityChanged)
                                 OnVisibilityChanged(visible);
                         });
        m_window->frame().OnSettingsChanged = [this] {
            if (OnSettingsChanged)
                OnSettingsChanged();
        };
        m_window->Init(encoders);
        m_window->setOwner(m_owner);
        m_window->followOwnerActivation();
        m_window->RestorePosition();
    }
    m_window->show();
    m_window->raise();
}

void EncodersWindowHost::HideEncodersWindow()
{
    if (m_window)
        m_window->close();
}

void EncodersWindowHost::FreeEncodersWindow()
{
    if (!m_window)
        return;
    m_window->blockSignals(true);
    m_window->close();
    m_window->Done();
    m_window.reset();
}

} // namespace kelvo
