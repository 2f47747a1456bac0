#pragma once

#include "broadcaster/model/PluginInstance.h"
#include "broadcaster/plugins/IPluginConfig.h"
#include "broadcaster/shell/ui/pluginhost/TfrmPluginConfig.h"

#include <memory>

namespace kelvo {

// A settings plug-in's instance: makes its frame, fills it from the
// section, shows it in the host dialog and writes it back on OK only. Each
// call has its own frame and dialog; nothing outlives it.
class TPluginConfig : public PluginInstance, public IPluginConfig
{
public:
    // Throws what the frame's making, loading or saving throws; the section
    // is then untouched by the dialog.
    bool Configure(IConfigDoc& section) override;

protected:
    // A new, unparented frame with its caption text set.
    virtual std::unique_ptr<TfrmPluginConfig> CreateFrame() = 0;
};

} // namespace kelvo
