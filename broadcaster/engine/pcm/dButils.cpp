#include "broadcaster/engine/pcm/dButils.h"

#include <cmath>

namespace kelvo {

void SafeMagnitude(double& x)
{
    if (x == 0)
        x = 1e-10;
    else if (x < 0)
        x = -x;
}

double AmplitudeToDB(double x)
{
    SafeMagnitude(x);
    return 20 * std::log10(x / 32768);
}

double DBToPercent(double dB)
{
    SafeMagnitude(dB);
    return 100 / std::pow(10, dB / 20);
}

std::int64_t MsToBytes(const TPCMFormat& format, double ms)
{
    // nearbyint rounds halves to even under the default rounding mode.
    const auto frames = static_cast<std::int64_t>(std::nearbyint(ms / 1000 * format.SampleRate));
    return frames * format.frameBytes();
}

} // namespace kelvo
