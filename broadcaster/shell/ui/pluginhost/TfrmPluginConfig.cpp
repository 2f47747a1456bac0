/*
 * Sets up the base settings frame: it paints its own background colour and starts at its designed
 * size, and setDesignedSize keeps both sizes in step.
 */
#include "broadcaster/shell/ui/pluginhost/TfrmPluginConfig.h"

namespace kelvo {

TfrmPluginConfig::TfrmPluginConfig(QWidget* parent) : QFrame(parent)
{
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(QLatin1String(kBackground)));
    setPalette(colours);
    resize(m_designedSize);
}

// Empty here, so the Load and Save calls that descendants make first do nothing in the base.
void TfrmPluginConfig::Load(IConfigDoc&) {}

void TfrmPluginConfig::Save(IConfigDoc&) {}

void TfrmPluginConfig::setDesignedSize(QSize size)
{
    m_designedSize = size;
    resize(size);
}

} // namespace kelvo
