#pragma once

#include "broadcaster/engine/encoder/EncoderServices.h"
#include "broadcaster/plugins/BuiltinPlugin.h"

#include <vector>

namespace kelvo {

// The encoder kinds built into the program, in the order the plug-in list
// shows them, with a maker for each kind this version has.
std::vector<BuiltinPlugin> builtinEncoderPlugins(const EncoderServices& services);

} // namespace kelvo
