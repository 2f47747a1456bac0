/*
 * Keeps child pages in order: Add appends and returns the new index, GetItem throws Error outside
 * 0 to Count()-1, and Remove erases the first equal pointer or does nothing.
 */
#include "broadcaster/shell/settings/TConfigNodes.h"

#include "platform/core/Error.h"

#include <algorithm>

namespace kelvo {

ConfigNodePtr TConfigNodes::GetItem(int index) const
{
    if (index < 0 || index >= Count())
        throw Error(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_nodes[std::size_t(index)];
}

int TConfigNodes::Add(ConfigNodePtr node)
{
    m_nodes.push_back(std::move(node));
    return Count() - 1;
}

void TConfigNodes::Remove(const ConfigNodePtr& node)
{
    const auto found = std::find(m_nodes.begin(), m_nodes.end(), node);
    if (found != m_nodes.end())
        m_nodes.erase(found);
}

} // namespace kelvo
