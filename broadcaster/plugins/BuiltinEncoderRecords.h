#pragma once

#include "broadcaster/model/PluginInfo.h"

namespace kelvo {

// The plug-in records of the encoder kinds built into the program. A
// record's own create function refuses: the program hands the kinds it has
// a maker, so the stored entries of the others are kept as they are.
const PluginInfo* oggEncoderInfo();
const PluginInfo* mp3ProEncoderInfo();
const PluginInfo* wmaEncoderInfo();
const PluginInfo* mp3EncoderInfo();

} // namespace kelvo
