#pragma once

#include "broadcaster/engine/mp3/TEncoder_mp3_base.h"
#include "broadcaster/plugins/BuiltinEncoderRecords.h"

namespace kelvo {

// The "mp3PRO" encoder: the mp3PRO driver, which here makes plain MP3.
class TEncoder_mp3_PRO final : public TEncoder_mp3_base
{
public:
    explicit TEncoder_mp3_PRO(const EncoderServices& services);
    const PluginInfo& GetPluginInfo() override { return *mp3ProEncoderInfo(); }
};

} // namespace kelvo
