#pragma once

#include "broadcaster/shell/PluginInfo.h"

#include <vector>

namespace kelvo {

// The info procedures of the encoder kinds built into the program, in the
// order the plug-in list shows them. A kind whose encoder this version does
// not have refuses to create one, so its stored entries are kept as they are.
std::vector<PluginInfoProc> builtinEncoderPlugins();

} // namespace kelvo
