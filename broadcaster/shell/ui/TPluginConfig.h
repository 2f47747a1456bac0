#pragma once

#include "broadcaster/model/PluginInstance.h"
#include "broadcaster/shell/ui/IPluginConfig.h"

namespace kelvo {

class TfrmPluginConfig;

// Shows its page in a modal OK/Cancel dialog; the section is written on OK
// only.
class TPluginConfig : public PluginInstance, public IPluginConfig
{
public:
    bool Configure(IConfigDoc& section) override;

protected:
    // A new, unparented page with its caption set.
    virtual TfrmPluginConfig* CreateFrame() = 0;
};

} // namespace kelvo
