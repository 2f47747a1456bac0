#pragma once

#include "broadcaster/plugins/BuiltinPlugin.h"
#include "broadcaster/streaming/relays/RelayServices.h"

#include <vector>

namespace kelvo {

// The settings pages of the nine relay kinds, as configuration plug-ins
// with their relay kinds' GUIDs, in the order the relay editor offers them.
// The services must outlive every page made.
std::vector<BuiltinPlugin> builtinRelayConfigPlugins(const RelayServices& services);

} // namespace kelvo
