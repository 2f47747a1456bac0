#pragma once

#include "broadcaster/model/PluginInfo.h"

namespace kelvo {

// The plug-in records of the configuration pages built into the program. A
// record's own create function refuses: the program hands each page a
// maker with what it needs.
const PluginInfo* generalPageInfo();
const PluginInfo* memberPageInfo();
const PluginInfo* stationPageInfo();
const PluginInfo* statisticsPageInfo();

} // namespace kelvo
