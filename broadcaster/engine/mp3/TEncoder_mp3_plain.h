#pragma once

#include "broadcaster/engine/mp3/TEncoder_mp3_base.h"
#include "broadcaster/plugins/BuiltinEncoderRecords.h"

namespace kelvo {

// The "MP3 (Normal)" encoder: the plain MP3 driver.
class TEncoder_mp3_plain final : public TEncoder_mp3_base
{
public:
    explicit TEncoder_mp3_plain(const EncoderServices& services);
    const PluginInfo& GetPluginInfo() override { return *mp3EncoderInfo(); }
};

} // namespace kelvo
