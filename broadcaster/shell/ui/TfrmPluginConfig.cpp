/*
 * Default page behaviour: a filled background, Load and Save that change nothing, and a CanClose
 * that always agrees.
 */
#include "broadcaster/shell/ui/TfrmPluginConfig.h"

namespace kelvo {

TfrmPluginConfig::TfrmPluginConfig(QWidget* parent) : QFrame(parent)
{
    setAutoFillBackground(true);
    QPalette colours = palette();
    // This is the same colour as kBackground read as 0xBBGGRR.
    colours.setColor(QPalette::Window, QColor(0xEE, 0xEA, 0xDB));
    setPalette(colours);
}

void TfrmPluginConfig::Load(IConfigDoc&) {}

void TfrmPluginConfig::Save(IConfigDoc&) {}

bool TfrmPluginConfig::CanClose()
{
    return true;
}

} // namespace kelvo
