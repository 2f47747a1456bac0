#pragma once

#include "broadcaster/model/IConfigDoc.h"

namespace kelvo {

// Offered by a settings page plug-in: shows the page for one section.
class IPluginConfig
{
public:
    virtual ~IPluginConfig() = default;
    // True when the user confirmed and the section was written.
    virtual bool Configure(IConfigDoc& section) = 0;
};

} // namespace kelvo
