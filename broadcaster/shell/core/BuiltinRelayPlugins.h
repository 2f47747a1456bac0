#pragma once

#include "broadcaster/plugins/BuiltinPlugin.h"
#include "broadcaster/streaming/relays/RelayServices.h"

#include <vector>

namespace kelvo {

// The nine relay kinds built into the program, in the order the plug-in
// list shows them. The services must outlive every relay made.
std::vector<BuiltinPlugin> builtinRelayPlugins(const RelayServices& services);

} // namespace kelvo
