/*
 * Gives every configuration page frame the shared plug-in page background colour.
 */
#include "broadcaster/shell/ui/configuration/TfrmBaseConfig.h"

#include "broadcaster/shell/ui/pluginhost/TfrmPluginConfig.h"

namespace kelvo {

TfrmBaseConfig::TfrmBaseConfig(QWidget* parent) : QFrame(parent)
{
    // Without auto-fill the Window colour set below would not be painted behind the frame.
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(QLatin1String(TfrmPluginConfig::kBackground)));
    setPalette(colours);
}

} // namespace kelvo
