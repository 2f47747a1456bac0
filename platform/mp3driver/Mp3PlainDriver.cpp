// The plain MP3 driver: the entry points the plain MP3 converter calls,
// over LAME.
#include "platform/mp3driver/LameEncoder.h"
#include "platform/mp3driver/Mp3DriverApi.h"

#include <new>

namespace kelvo {
namespace {

// The handle is the LameEncoder that drvOpen allocated.
LameEncoder* encoderOf(Mp3DrvHandle handle)
{
    return static_cast<LameEncoder*>(handle);
}

// *handle is cleared first so every failure leaves it null. More than two channels get
// kMp3DrvNoSurround before the general checks. The bit rate arrives in bit/s: 128000 becomes 128
// kbps.
std::int32_t drvOpen(Mp3DrvHandle* handle, std::int32_t sampleRate, std::int32_t bitRate,
                     std::int32_t channels, std::uint8_t quality)
{
    if (!handle)
        return kMp3DrvWrongParameters;
    *handle = nullptr;
    if (channels > 2)
        return kMp3DrvNoSurround;
    if (channels < 1 || sampleRate <= 0 || bitRate <= 0)
        return kMp3DrvWrongParameters;
    auto* encoder = new (std::nothrow) LameEncoder;
    if (!encoder)
        return kMp3DrvMemoryError;
    if (!encoder->open(sampleRate, channels, bitRate / 1000, JOINT_STEREO,
                       lameQualityFor(quality))) {
        delete encoder;
        return kMp3DrvWrongParameters;
    }
    *handle = encoder;
    return kMp3DrvNoError;
}

std::int32_t drvInit(Mp3DrvHandle handle, std::int32_t* samplesPerCall)
{
    if (!handle || !samplesPerCall)
        return kMp3DrvWrongParameters;
    *samplesPerCall = encoderOf(handle)->frameSamples() * encoderOf(handle)->channels();
    return kMp3DrvNoError;
}

void drvGetInfo(Mp3DrvInfo* info, Mp3DrvHandle handle)
{
    if (!info || !handle)
        return;
    // Version 1, bit rate back in bit/s, MPEG version 1 at 32 kHz and above, otherwise 2. The
    // largest output is sized for one frame: 1152 + 288 + 7200 = 8640 bytes.
    const LameEncoder& encoder = *encoderOf(handle);
    *info = Mp3DrvInfo{1,
                       encoder.sampleRate(),
                       encoder.kbps() * 1000,
                       encoder.sampleRate() >= 32000 ? 1 : 2,
                       encoder.channels(),
                       LameEncoder::maxOutputBytes(encoder.frameSamples())};
}

std::int32_t drvClose(Mp3DrvHandle handle)
{
    if (!handle)
        return kMp3DrvWrongParameters;
    // The handle is dangling afterwards.
    delete encoderOf(handle);
    return kMp3DrvNoError;
}

std::int32_t drvEncode(Mp3DrvHandle handle, const float* samples, std::int32_t* count,
                       std::int32_t* samplesPerCall, std::int32_t capacity, std::uint8_t* output,
                       std::int32_t* written)
{
    if (!handle || !count || !written || !output || (*count > 0 && !samples))
        return kMp3DrvWrongParameters;
    LameEncoder& encoder = *encoderOf(handle);
    // The count must be whole frames: 2305 values in stereo are refused. A zero count encodes
    // nothing.
    if (*count < 0 || *count % encoder.channels() != 0)
        return kMp3DrvWrongParameters;
    const int frames = *count / encoder.channels();
    // Every value offered is encoded, hence *count is set to 0 below.
    const int produced = encoder.encode(samples, frames, output, capacity);
    if (produced < 0)
        return kMp3DrvEncoderError;
    *written = produced;
    *count = 0;
    if (samplesPerCall)
        *samplesPerCall = encoder.frameSamples() * encoder.channels();
    return kMp3DrvNoError;
}

std::int32_t drvFlush(Mp3DrvHandle handle, std::int32_t capacity, std::uint8_t* output,
                      std::int32_t* written)
{
    // maxOutputBytes(0) is 7200, the smallest capacity accepted.
    if (!handle || !output || !written || capacity < LameEncoder::maxOutputBytes(0))
        return kMp3DrvWrongParameters;
    const int produced = encoderOf(handle)->flush(output, capacity);
    if (produced < 0)
        return kMp3DrvEncoderError;
    *written = produced;
    return kMp3DrvNoError;
}

// The three reserved entries stay null.
const TMP3DriverAPI kApi{&drvOpen, &drvInit, &drvGetInfo, &drvClose, &drvEncode, &drvFlush, {}};

} // namespace
} // namespace kelvo

// Returns the address of the static table, which lives as long as the library is loaded.
extern "C" __attribute__((visibility("default"))) const void* GetAPI()
{
    return &kelvo::kApi;
}
