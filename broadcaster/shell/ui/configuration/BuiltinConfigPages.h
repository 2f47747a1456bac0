#pragma once

#include "broadcaster/plugins/BuiltinPlugin.h"
#include "broadcaster/shell/ui/configuration/ConfigPageServices.h"

#include <vector>

namespace kelvo {

// The four pages built into the program, in the order the tree shows them.
// The services must outlive every page made.
std::vector<BuiltinPlugin> builtinConfigPages(const ConfigPageServices& services);

} // namespace kelvo
