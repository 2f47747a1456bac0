#pragma once

#include "broadcaster/shell/settings/IConfigNode.h"

namespace kelvo {

// An ordered list of pages: the children of a page, or the root pages.
class IConfigNodes
{
public:
    virtual ~IConfigNodes() = default;
    virtual int Count() const = 0;
    // Throws kelvo::Error for an index out of range.
    virtual ConfigNodePtr GetItem(int index) const = 0;
    // Returns the page's index.
    virtual int Add(ConfigNodePtr node) = 0;
    virtual void Remove(const ConfigNodePtr& node) = 0;
};

// Every page of the list and of its children, depth first, in list order.
template <typename Visit> void ForEachConfigNode(const IConfigNodes& nodes, const Visit& visit)
{
    for (int i = 0; i < nodes.Count(); ++i) {
        const ConfigNodePtr node = nodes.GetItem(i);
        visit(*node);
        ForEachConfigNode(node->GetChildren(), visit);
    }
}

} // namespace kelvo
