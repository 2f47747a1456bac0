#pragma once

#include "broadcaster/model/TPCMFormat.h"

#include <cstdint>

namespace kelvo {

// Keeps logarithms finite: 0 becomes 1e-10 and negatives become positive.
void SafeMagnitude(double& x);
// Level of a 16-bit amplitude relative to full scale (32768), in dB.
double AmplitudeToDB(double x);
// Amplitude |dB| below full scale, in percent.
double DBToPercent(double dB);
// Bytes of the given duration, whole frames (halves rounded to even).
std::int64_t MsToBytes(const TPCMFormat& format, double ms);

} // namespace kelvo
