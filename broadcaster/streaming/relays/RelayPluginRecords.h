#pragma once

#include "broadcaster/model/PluginInfo.h"

namespace kelvo {

// The plug-in records of the relay kinds built into the program. A record's
// own create function refuses: relays need the program's HTTP worker, so
// the program hands each kind a maker.
const PluginInfo* live365RelayInfo();
const PluginInfo* osvRelayInfo();
const PluginInfo* shoutcastRelayInfo();
const PluginInfo* shoutcastOldRelayInfo();
const PluginInfo* icecastRelayInfo();
const PluginInfo* icecast2RelayInfo();
const PluginInfo* steamcastRelayInfo();
const PluginInfo* abacastRelayInfo();
const PluginInfo* p2pStreamerRelayInfo();

} // namespace kelvo
