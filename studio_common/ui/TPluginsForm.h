#pragma once

#include "studio_common/ui/StudioDialog.h"

namespace kelvo {

class DemoButton;

// The plug-ins dialog. The player-effects button stays disabled: the
// players here have no effects menu. The broadcaster button is enabled
// while the host has a broadcaster link.
class TPluginsForm final : public StudioDialog
{
    Q_OBJECT
public:
    explicit TPluginsForm(QWidget* mainWindow);

    void setBroadcasterAvailable(bool available);

signals:
    // "Internet Broadcaster Plugin": the dialog has closed; the host shows
    // the broadcaster's window.
    void broadcasterWindowRequested();

private:
    DemoButton* m_playerPlugins;
    DemoButton* m_broadcaster;
};

} // namespace kelvo
