// The mp3PRO driver's entry points over LAME. No bandwidth-extension
// encoder exists here: whatever mode is asked for, the output is plain
// MPEG Layer III and the format in use says "MP3" (mode 2).
#include "platform/mp3driver/LameEncoder.h"
#include "platform/mp3driver/Mp3DriverApi.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace kelvo {
namespace {

// These match the ChannelMode and MP3PROMode codes of TMP3ProConfig.
constexpr std::int32_t kModeMp3 = 2;
constexpr std::int32_t kMono = 1;
constexpr std::int32_t kStereo = 2;
constexpr std::int32_t kLcStereo = 3;
constexpr std::int32_t kDualMono = 4;
// Candidate rates for the format list. isLayer3Bitrate filters them by sample rate, so 8 and 144
// appear only below 32 kHz, and 192 and above only at 32 kHz and above.
constexpr int kOfferedKbps[] = {8,  16,  24,  32,  40,  48,  56,  64,  80,
                                96, 112, 128, 144, 160, 192, 224, 256, 320};

// All state behind one handle. format is what the driver reports as in use. configuration starts
// at quality 1, enabled. work is scratch space for one call. formatList holds the record returned
// by proGetOutputFormats.
struct ProEncoder
{
    std::uint32_t sampleRate = 0;
    std::uint32_t channels = 0;
    TMP3ProConfig format{};
    Mp3ProConfiguration configuration{1, 1};
    LameEncoder lame;
    // Bytes of an incomplete sample frame, waiting for the rest.
    std::vector<std::uint8_t> tail;
    std::vector<std::uint8_t> work;
    std::vector<std::uint8_t> formatList;
};

ProEncoder* encoderOf(Mp3ProHandle handle)
{
    return static_cast<ProEncoder*>(handle);
}

// Only LC stereo becomes joint stereo. For one channel LameEncoder forces MONO anyway.
MPEG_mode lameModeFor(std::int32_t channelMode)
{
    return channelMode == kLcStereo ? JOINT_STEREO : STEREO;
}

// The channel mode the stream really has for the one asked for.
std::int32_t channelModeInUse(const ProEncoder& encoder, std::int32_t asked)
{
    if (encoder.channels == 1)
        return kMono;
    // Dual mono and codes below 1 are reported as plain stereo, and a mono encoder always reports
    // mono.
    return asked == kDualMono || asked < kMono ? kStereo : asked;
}

// Rebuilds LAME from the stored format and configuration. Opening closes the previous LAME handle,
// so any audio it still held is lost.
bool reopen(ProEncoder& encoder)
{
    return encoder.lame.open(
        int(encoder.sampleRate), int(encoder.channels), int(encoder.format.BitRate / 1000),
        lameModeFor(encoder.format.ChannelMode), lameQualityFor(encoder.configuration.quality));
}

// The third argument is ignored. The format starts as LC stereo (or mono) at 64 kbps, always in
// MP3 mode.
Mp3ProHandle proCreate(std::uint32_t sampleRate, std::uint32_t channels, std::uint32_t)
{
    if (sampleRate == 0 || channels < 1 || channels > 2)
        return nullptr;
    auto* encoder = new (std::nothrow) ProEncoder;
    if (!encoder)
        return nullptr;
    encoder->sampleRate = sampleRate;
    encoder->channels = channels;
    encoder->format = {sampleRate, channels == 1 ? kMono : kLcStereo, kModeMp3, 64000, 0};
    if (!reopen(*encoder)) {
        delete encoder;
        return nullptr;
    }
    return encoder;
}

void proClose(Mp3ProHandle handle)
{
    delete encoderOf(handle);
}

std::int32_t proEncodeFrame(Mp3ProHandle handle, const std::int16_t* data, std::uint32_t size,
                            std::uint32_t* consumed, std::uint8_t* output, std::uint32_t capacity,
                            std::uint32_t, std::uint32_t)
{
    if (!handle || !consumed || !output || (size > 0 && !data))
        return -1;
    ProEncoder& encoder = *encoderOf(handle);
    *consumed = 0;
    // Bytes per PCM frame: 4 in stereo, 2 in mono; size and *consumed count bytes.
    const std::uint32_t frameBytes = 2 * encoder.channels;
    // As many frames as surely fit the output.
    const int fitting = (int(capacity) - LameEncoder::maxOutputBytes(0)) * 4 / 5;
    if (fitting < 1)
        return -1;
    const std::uint32_t room = std::uint32_t(std::min(fitting, encoder.lame.frameSamples()));
    // The tail is always shorter than one frame, so this cannot go below zero. For example, a
    // stereo room of 1152 frames with a 2-byte tail wants 4606 new bytes.
    const std::uint32_t wanted = room * frameBytes - std::uint32_t(encoder.tail.size());
    const std::uint32_t taken = std::min(size, wanted);
    encoder.work.assign(encoder.tail.begin(), encoder.tail.end());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
    encoder.work.insert(encoder.work.end(), bytes, bytes + taken);
    // Whole frames are encoded; the remainder becomes the new tail, and when there is less than a
    // frame the call returns 0 with the bytes consumed.
    const std::uint32_t whole = std::uint32_t(encoder.work.size()) / frameBytes * frameBytes;
    encoder.tail.assign(encoder.work.begin() + whole, encoder.work.end());
    *consumed = taken;
    if (whole == 0)
        return 0;
    // Copied into an int16_t vector because the bytes may have been joined from two calls and need
    // not be aligned.
    std::vector<std::int16_t> samples(whole / 2);
    std::memcpy(samples.data(), encoder.work.data(), whole);
    return encoder.lame.encode(samples.data(), int(whole / frameBytes), output, int(capacity));
}

std::int32_t proFlush(Mp3ProHandle handle, std::uint8_t* output, std::uint32_t capacity)
{
    if (!handle || !output || int(capacity) < LameEncoder::maxOutputBytes(0))
        return -1;
    ProEncoder& encoder = *encoderOf(handle);
    // The bytes short of a whole PCM frame cannot be encoded; what LAME
    // holds can.
    encoder.tail.clear();
    // The dropped tail is under one frame.
    return encoder.lame.flush(output, int(capacity));
}

// Zero fields of templ match anything, and the last two arguments are ignored. Dual mono is never
// offered. A 44100 Hz stereo encoder with an empty template lists stereo and LC stereo at 14 rates
// each, 28 records.
const Mp3ProFormatList* proGetOutputFormats(Mp3ProHandle handle, TMP3ProConfig templ, std::int32_t,
                                            std::int32_t)
{
    if (!handle)
        return nullptr;
    ProEncoder& encoder = *encoderOf(handle);
    std::vector<TMP3ProConfig> formats;
    const std::int32_t modes[] = {kMono, kStereo, kLcStereo};
    for (std::int32_t mode : modes) {
        if (encoder.channels == 1 && mode != kMono)
            continue;
        if (templ.ChannelMode != 0 && templ.ChannelMode != mode)
            continue;
        for (int kbps : kOfferedKbps) {
            if (!isLayer3Bitrate(int(encoder.sampleRate), kbps))
                continue;
            if (templ.BitRate != 0 && templ.BitRate != std::uint32_t(kbps) * 1000)
                continue;
            formats.push_back({encoder.sampleRate, mode, kModeMp3, std::uint32_t(kbps) * 1000, 0});
        }
    }
    // The layout of Mp3ProFormatList: the count, then the records. The returned pointer is valid
    // until the next call on this handle or until close.
    encoder.formatList.assign(sizeof(std::uint32_t) + formats.size() * sizeof(TMP3ProConfig), 0);
    const auto count = std::uint32_t(formats.size());
    std::memcpy(encoder.formatList.data(), &count, sizeof count);
    if (!formats.empty())
        std::memcpy(encoder.formatList.data() + sizeof count, formats.data(),
                    formats.size() * sizeof(TMP3ProConfig));
    return reinterpret_cast<const Mp3ProFormatList*>(encoder.formatList.data());
}

std::int32_t proSetOutputFormat(Mp3ProHandle handle, const TMP3ProConfig* format)
{
    if (!handle || !format)
        return 0;
    ProEncoder& encoder = *encoderOf(handle);
    // SampleRate 0 means the current rate. Any other rate is refused, because the input rate is
    // fixed at create, as is any VBR mode or any bit rate not valid for the rate.
    const std::uint32_t rate = format->SampleRate == 0 ? encoder.sampleRate : format->SampleRate;
    if (rate != encoder.sampleRate || format->ChannelMode < kMono ||
        format->ChannelMode > kDualMono || format->VBRMode != 0 ||
        !isLayer3Bitrate(int(rate), int(format->BitRate / 1000)))
        return 0;
    // If LAME refuses the new format, the previous one is restored and reopened, and 0 is still
    // returned.
    const TMP3ProConfig previous = encoder.format;
    encoder.format = {rate, channelModeInUse(encoder, format->ChannelMode), kModeMp3,
                      format->BitRate, 0};
    if (reopen(encoder))
        return 1;
    encoder.format = previous;
    reopen(encoder);
    return 0;
}

void proGetOutputFormat(Mp3ProHandle handle, TMP3ProConfig* format)
{
    if (handle && format)
        *format = encoderOf(handle)->format;
}

Mp3ProConfiguration* proGetConfiguration(Mp3ProHandle handle)
{
    // Points into the handle's own state, which lives until close.
    return handle ? &encoderOf(handle)->configuration : nullptr;
}

std::int32_t proSetConfiguration(Mp3ProHandle handle, const Mp3ProConfiguration* configuration)
{
    // Only quality is checked (0 to 2). LAME is reopened so the new quality takes effect.
    if (!handle || !configuration || configuration->quality < 0 || configuration->quality > 2)
        return 0;
    ProEncoder& encoder = *encoderOf(handle);
    encoder.configuration = *configuration;
    return reopen(encoder) ? 1 : 0;
}

std::int32_t proGetVersion(Mp3ProHandle handle, void* version)
{
    if (!handle || !version)
        return 0;
    char text[kMp3ProVersionBytes] = {};
    // The text is truncated to fit and zero-filled, and all 84 bytes are always copied, so the
    // caller's buffer must hold kMp3ProVersionBytes.
    std::snprintf(text, sizeof text, "LAME %s (MPEG Layer III only)", get_lame_version());
    std::memcpy(version, text, sizeof text);
    return 1;
}

// Entries must follow the order of TMP3ProDriverAPI; the last entry is null.
const TMP3ProDriverAPI kApi{&proCreate,
                            &proClose,
                            &proEncodeFrame,
                            &proGetOutputFormats,
                            &proSetOutputFormat,
                            &proGetOutputFormat,
                            &proGetConfiguration,
                            &proSetConfiguration,
                            &proFlush,
                            &proGetVersion,
                            nullptr};

} // namespace
} // namespace kelvo

// Returns the address of the static table.
extern "C" __attribute__((visibility("default"))) const void* GetAPI()
{
    return &kelvo::kApi;
}
