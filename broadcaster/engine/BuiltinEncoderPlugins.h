#pragma once

#include "broadcaster/shell/PluginList_imp.h"

#include <vector>

namespace kelvo {

struct EncoderServices;

// A built-in kind: its info procedure and, where its encoders need what
// the program owns, their maker.
struct BuiltinPlugin
{
    PluginInfoProc info;
    TBasePlugin::Maker maker;
};

// The info procedures of the encoder kinds built into the program, in the
// order the plug-in list shows them. A kind whose encoder this version does
// not have refuses to create one, so its stored entries are kept as they are.
std::vector<BuiltinPlugin> builtinEncoderPlugins(const EncoderServices& services);

} // namespace kelvo
