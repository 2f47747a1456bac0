#pragma once

#include "broadcaster/plugins/TPluginList.h"
#include "broadcaster/shell/settings/TConfig.h"
#include "broadcaster/shell/ui/configuration/ConfigPageServices.h"

#include <memory>

namespace kelvo {

// The program's configuration tree: the pages found as plug-ins, then the
// four built in, shown in the "Configuration" dialog.
class TBaseConfig final : public TConfig
{
public:
    static constexpr const char* kPageMask = "cfg_config_*";

    // Throws kelvo::Error when a page cannot be made.
    explicit TBaseConfig(const ConfigPageServices& services);

    const IPluginList& plugins() const { return *m_plugins; }

protected:
    bool DoExecute(const ConfigDocPtr& document) override;

private:
    void BuildPages(const ConfigPageServices& services);

    std::shared_ptr<TPluginList> m_plugins;
};

} // namespace kelvo
