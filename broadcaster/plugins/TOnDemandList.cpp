/*
 * Holds on-demand entries for plug-ins and orders them by priority after each Load. Entries are
 * shared pointers, so Remove compares identity, not content.
 */
#include "broadcaster/plugins/TOnDemandList.h"

#include "platform/core/Error.h"

#include <algorithm>

namespace kelvo {

OnDemandPtr TOnDemandList::GetItem(int index) const
{
    if (index < 0 || index >= Count())
        throw Error(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_items[std::size_t(index)];
}

void TOnDemandList::AddPlugin(IPluginPtr plugin)
{
    Add(std::make_shared<TOnDemandInterface>(std::move(plugin)));
}

void TOnDemandList::RemovePlugin(const IPluginPtr& plugin)
{
    // Only the first entry for the plug-in is removed; if it was added twice, one entry stays.
    const auto it = std::find_if(m_items.begin(), m_items.end(), [&](const OnDemandPtr& item) {
        return item->GetPlugin() == plugin;
    });
    if (it != m_items.end())
        m_items.erase(it);
}

void TOnDemandList::Remove(const OnDemandPtr& item)
{
    // Unlike RemovePlugin, this drops every occurrence of the same entry pointer.
    m_items.erase(std::remove(m_items.begin(), m_items.end(), item), m_items.end());
}

void TOnDemandList::Load(IConfigDoc& section)
{
    for (const OnDemandPtr& item : m_items)
        item->Load(section);
    Sort();
}

void TOnDemandList::Save(IConfigDoc& section)
{
    for (const OnDemandPtr& item : m_items)
        item->Save(section);
}

void TOnDemandList::Sort()
{
    // A stable sort keeps the added order among equal priorities: with priorities 255, 10, 10, the
    // two entries at 10 move ahead in their original order.
    std::stable_sort(m_items.begin(), m_items.end(),
                     [](const OnDemandPtr& a, const OnDemandPtr& b) {
                         return a->GetPriority() < b->GetPriority();
                     });
}

void CopyPluginsToOnDemandList(const IPluginList& plugins, TOnDemandList& list)
{
    // Entries start at priority 255 and unselected until Load reads the settings.
    for (int i = 0; i < plugins.Count(); ++i)
        list.AddPlugin(plugins.GetItem(i));
}

} // namespace kelvo
