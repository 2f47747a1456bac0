#pragma once

#include "broadcaster/model/IConfigDoc.h"

namespace kelvo {

// Offered by the instance of a settings plug-in: shows the settings of one
// section; true when the user confirmed and the section was written.
class IPluginConfig
{
public:
    virtual ~IPluginConfig() = default;
    virtual bool Configure(IConfigDoc& section) = 0;
};

} // namespace kelvo
