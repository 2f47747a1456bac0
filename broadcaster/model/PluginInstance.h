#pragma once

#include <memory>

namespace kelvo {

// What a plug-in creates. The host asks the instance for the interface it
// needs (an encoder, a relay, a settings page) with dynamic_cast.
class PluginInstance
{
public:
    virtual ~PluginInstance() = default;
};
using PluginInstancePtr = std::shared_ptr<PluginInstance>;

} // namespace kelvo
