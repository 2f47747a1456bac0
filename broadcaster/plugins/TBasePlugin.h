#pragma once

#include "broadcaster/plugins/TCustomPlugin.h"

#include <functional>

namespace kelvo {

// A kind built into the program: known from construction, never loaded.
// The program may hand it a maker of its own for instances that need what
// the program owns (the clock); otherwise the record's entry makes them.
class TBasePlugin final : public TCustomPlugin
{
public:
    using Maker = std::function<PluginInstancePtr()>;
    explicit TBasePlugin(PluginInfoProc infoProc, Maker maker = {});
    void LoadInfo(IConfigDoc& section) override;
    PluginInstancePtr CreateInstance() override;

private:
    Maker m_maker;
};

} // namespace kelvo
