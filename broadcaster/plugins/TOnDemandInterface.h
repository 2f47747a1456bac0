#pragma once

#include "broadcaster/plugins/IPlugin.h"

#include <cstdint>
#include <memory>

namespace kelvo {

// A plug-in with a priority and a selected flag whose instance is created
// on first use, configured from the section it was loaded from.
class TOnDemandInterface
{
public:
    explicit TOnDemandInterface(IPluginPtr plugin) : m_plugin(std::move(plugin)) {}

    const IPluginPtr& GetPlugin() const { return m_plugin; }
    std::uint8_t GetPriority() const { return m_priority; }
    void SetPriority(std::uint8_t priority) { m_priority = priority; }
    bool GetSelected() const { return m_selected; }
    void SetSelected(bool selected) { m_selected = selected; }
    // Throws what the plug-in's CreateInstance throws.
    PluginInstancePtr GetInstance();
    bool HasInstance() const { return m_instance != nullptr; }
    // Both take the list's section; the entry's own is the sub-section named
    // by the plug-in's key, which configures an instance made later too.
    void Load(IConfigDoc& section);
    void Save(IConfigDoc& section);

private:
    IPluginPtr m_plugin;
    std::uint8_t m_priority = 255;
    bool m_selected = false;
    ConfigDocPtr m_section;
    PluginInstancePtr m_instance;
};
using OnDemandPtr = std::shared_ptr<TOnDemandInterface>;

} // namespace kelvo
