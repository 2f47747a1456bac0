#pragma once

#include "broadcaster/plugins/TBasePlugin.h"

namespace kelvo {

// A kind built into the program: its info procedure and, where its
// instances need what the program owns, their maker.
struct BuiltinPlugin
{
    PluginInfoProc info;
    TBasePlugin::Maker maker;
};

} // namespace kelvo
