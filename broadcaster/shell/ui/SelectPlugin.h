#pragma once

#include "broadcaster/plugins/IPluginList.h"

class QWidget;

namespace kelvo {

// The chooser of one plug-in of the list, the first preselected; null on
// Cancel or when the list is empty ("No plugins available.").
IPluginPtr SelectPlugin(const IPluginList& plugins, const QString& caption,
                        QWidget* parent = nullptr);

} // namespace kelvo
