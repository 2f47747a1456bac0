#pragma once

#include "broadcaster/shell/PluginList.h"

#include <vector>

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
    void Load(const ConfigDocPtr& section);
    void Save(IConfigDoc& section);

private:
    IPluginPtr m_plugin;
    std::uint8_t m_priority = 255;
    bool m_selected = false;
    ConfigDocPtr m_section;
    PluginInstancePtr m_instance;
};
using OnDemandPtr = std::shared_ptr<TOnDemandInterface>;

class TOnDemandList
{
public:
    int Count() const { return int(m_items.size()); }
    // Throws kelvo::Error for an index out of range.
    OnDemandPtr GetItem(int index) const;
    void AddPlugin(IPluginPtr plugin);
    void Add(OnDemandPtr item) { m_items.push_back(std::move(item)); }
    void RemovePlugin(const IPluginPtr& plugin);
    void Remove(const OnDemandPtr& item);
    // Each entry from the sub-section named by its plug-in's key, then sorted.
    void Load(IConfigDoc& section);
    void Save(IConfigDoc& section);
    void Clear() { m_items.clear(); }
    // Lower priorities first.
    void Sort();

private:
    std::vector<OnDemandPtr> m_items;
};

void CopyPluginsToOnDemandList(const IPluginList& plugins, TOnDemandList& list);

} // namespace kelvo
