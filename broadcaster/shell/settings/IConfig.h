#pragma once

#include "broadcaster/shell/settings/IConfigNodes.h"

namespace kelvo {

// The root of the configuration tree.
class IConfig
{
public:
    virtual ~IConfig() = default;
    virtual IConfigNodes& GetNodes() = 0;
    // Runs the dialog over the document; true when the user pressed OK.
    virtual bool Execute(const ConfigDocPtr& document) = 0;
};

} // namespace kelvo
