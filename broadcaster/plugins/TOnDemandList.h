#pragma once

#include "broadcaster/plugins/IPluginList.h"
#include "broadcaster/plugins/TOnDemandInterface.h"

#include <vector>

namespace kelvo {

// The plug-ins of a list with the priority and selection of each, in
// priority order.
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
