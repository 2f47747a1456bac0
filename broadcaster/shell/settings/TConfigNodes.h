/*
 * An ordered list of config-node pointers behind IConfigNodes; Count is the vector's size.
 */
#pragma once

#include "broadcaster/shell/settings/IConfigNodes.h"

#include <vector>

namespace kelvo {

class TConfigNodes final : public IConfigNodes
{
public:
    int Count() const override { return int(m_nodes.size()); }
    ConfigNodePtr GetItem(int index) const override;
    int Add(ConfigNodePtr node) override;
    void Remove(const ConfigNodePtr& node) override;

private:
    std::vector<ConfigNodePtr> m_nodes;
};

} // namespace kelvo
