#include "broadcaster/engine/BuiltinEncoderPlugins.h"

#include "broadcaster/engine/TEncoder_ogg.h"
#include "broadcaster/plugins/BuiltinEncoderRecords.h"

namespace kelvo {

std::vector<BuiltinPlugin> builtinEncoderPlugins(const EncoderServices& services)
{
    return {{&oggEncoderInfo, [services] { return std::make_shared<TEncoder_ogg>(services); }},
            {&mp3ProEncoderInfo, {}},
            {&wmaEncoderInfo, {}},
            {&mp3EncoderInfo, {}}};
}

} // namespace kelvo
