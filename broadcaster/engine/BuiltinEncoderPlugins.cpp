/*
 * Lists the four built-in encoder kinds, each info record paired with a maker that builds a new
 * encoder on the program's services.
 */
#include "broadcaster/engine/BuiltinEncoderPlugins.h"

#include "broadcaster/engine/mp3/TEncoder_mp3_PRO.h"
#include "broadcaster/engine/mp3/TEncoder_mp3_plain.h"
#include "broadcaster/engine/ogg/TEncoder_ogg.h"
#include "broadcaster/engine/wma/TEncoder_wma.h"
#include "broadcaster/plugins/BuiltinEncoderRecords.h"

namespace kelvo {

std::vector<BuiltinPlugin> builtinEncoderPlugins(const EncoderServices& services)
{
    // Each lambda keeps its own copy of the services struct, whose references still name the
    // program's clock, worker, serials and timers.
    return {
        {&oggEncoderInfo, [services] { return std::make_shared<TEncoder_ogg>(services); }},
        {&mp3ProEncoderInfo, [services] { return std::make_shared<TEncoder_mp3_PRO>(services); }},
        {&wmaEncoderInfo, [services] { return std::make_shared<TEncoder_wma>(services); }},
        {&mp3EncoderInfo, [services] { return std::make_shared<TEncoder_mp3_plain>(services); }}};
}

} // namespace kelvo
