/*
 * Defines the constructors of the two MP3 encoders; each hands the shared base a converter of its
 * own kind, built from the program folder in its services.
 */
#include "broadcaster/engine/mp3/TConverter_mp3_PRO.h"
#include "broadcaster/engine/mp3/TConverter_mp3_plain.h"
#include "broadcaster/engine/mp3/TEncoder_mp3_PRO.h"
#include "broadcaster/engine/mp3/TEncoder_mp3_plain.h"

namespace kelvo {

TEncoder_mp3_plain::TEncoder_mp3_plain(const EncoderServices& services)
    : TEncoder_mp3_base(services, std::make_unique<TConverter_mp3_plain>(services.programFolder))
{
}

TEncoder_mp3_PRO::TEncoder_mp3_PRO(const EncoderServices& services)
    : TEncoder_mp3_base(services, std::make_unique<TConverter_mp3_PRO>(services.programFolder))
{
}

} // namespace kelvo
