#pragma once

#include "broadcaster/model/IConfigDoc.h"

namespace kelvo {

// Offered by a plug-in instance that keeps settings of its own.
class IConfigurable
{
public:
    virtual ~IConfigurable() = default;
    virtual void LoadConfig(IConfigDoc& section) = 0;
    virtual void SaveConfig(IConfigDoc& section) = 0;
};

} // namespace kelvo
