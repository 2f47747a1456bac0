/*
 * Wraps the dialog in BeginEdit and EndEdit calls on every page, depth first.
 */
#include "broadcaster/shell/settings/TConfig.h"

namespace kelvo {

bool TConfig::Execute(const ConfigDocPtr& document)
{
    ForEachConfigNode(m_nodes, [](IConfigNode& node) { node.BeginEdit(); });
    const bool result = DoExecute(document);
    ForEachConfigNode(m_nodes, [](IConfigNode& node) { node.EndEdit(); });
    return result;
}

} // namespace kelvo
