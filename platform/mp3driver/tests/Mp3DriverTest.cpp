#include "platform/mp3driver/Mp3DriverApi.h"

#include <cmath>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <numbers>
#include <vector>

namespace kelvo {
namespace {

template <typename Api> const Api& tableOf(const char* path)
{
    void* library = ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(library, nullptr) << ::dlerror();
    auto getApi = reinterpret_cast<Mp3DriverGetAPI>(::dlsym(library, "GetAPI"));
    EXPECT_NE(getApi, nullptr);
    return *static_cast<const Api*>(getApi());
}

std::vector<std::int16_t> stereoTone(int frames)
{
    std::vector<std::int16_t> pcm(std::size_t(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        const double value = 16000 * std::sin(2 * std::numbers::pi * 440 * i / 44100.0);
        pcm[2 * std::size_t(i)] = pcm[2 * std::size_t(i) + 1] = std::int16_t(value);
    }
    return pcm;
}

bool startsWithLayer3Sync(const std::vector<std::uint8_t>& bytes)
{
    return bytes.size() > 4 && bytes[0] == 0xFF && (bytes[1] & 0xE6) == 0xE2;
}

TEST(Mp3PlainDriverTest, OpensEncodesWholeCallsAndRefusesWhatItCannotDo)
{
    const auto& api = tableOf<TMP3DriverAPI>(KELVO_MP3_DRIVER);
    Mp3DrvHandle handle = nullptr;
    EXPECT_EQ(api.MP3DrvOpen(&handle, 44100, 128000, 6, 1), kMp3DrvNoSurround);
    EXPECT_EQ(api.MP3DrvOpen(&handle, 44100, 128000, 0, 1), kMp3DrvWrongParameters);
    ASSERT_EQ(api.MP3DrvOpen(&handle, 44100, 128000, 2, 1), kMp3DrvNoError);
    std::int32_t perCall = 0;
    ASSERT_EQ(api.MP3DrvInit(handle, &perCall), kMp3DrvNoError);
    EXPECT_EQ(perCall, 2 * 1152);
    Mp3DrvInfo info{};
    api.MP3DrvGetInfo(&info, handle);
    EXPECT_EQ(info.sampleRate, 44100);
    EXPECT_EQ(info.channels & 0xFF, 2);
    ASSERT_GT(info.maxOutputBytes, 0);

    const std::vector<std::int16_t> pcm = stereoTone(1152 * 20);
    std::vector<std::uint8_t> stream;
    std::vector<float> floats(static_cast<std::size_t>(perCall));
    std::vector<std::uint8_t> out(std::size_t(info.maxOutputBytes));
    for (std::size_t offset = 0; offset + std::size_t(perCall) <= pcm.size(); offset += 2304) {
        for (int i = 0; i < perCall; ++i)
            floats[std::size_t(i)] = float(pcm[offset + std::size_t(i)] / 32768.0);
        std::int32_t count = perCall;
        std::int32_t written = 0;
        ASSERT_EQ(api.MP3DrvEncode(handle, floats.data(), &count, &perCall,
                                   std::int32_t(out.size()), out.data(), &written),
                  kMp3DrvNoError);
        EXPECT_EQ(count, 0);
        stream.insert(stream.end(), out.begin(), out.begin() + written);
    }
    // A stream, not a file: the first bytes are an audio frame, no Info frame.
    EXPECT_TRUE(startsWithLayer3Sync(stream));
    EXPECT_EQ(api.MP3DrvClose(handle), kMp3DrvNoError);
}

TEST(Mp3ProDriverTest, ReportsPlainMp3AndKeepsAnIncompleteSampleFrame)
{
    const auto& api = tableOf<TMP3ProDriverAPI>(KELVO_MP3PRO_DRIVER);
    EXPECT_EQ(api.mp3PROencCreate(44100, 3, 0), nullptr);
    Mp3ProHandle handle = api.mp3PROencCreate(44100, 2, 0);
    ASSERT_NE(handle, nullptr);
    char version[kMp3ProVersionBytes];
    EXPECT_NE(api.mp3PROencGetVersion(handle, version), 0);

    const TMP3ProConfig refused{44100, 3, 1, 72000, 0};
    EXPECT_EQ(api.mp3PROencSetOutputFormat(handle, &refused), 0);
    const TMP3ProConfig asked{44100, 3, 1, 128000, 0};
    ASSERT_NE(api.mp3PROencSetOutputFormat(handle, &asked), 0);
    TMP3ProConfig inUse{};
    api.mp3PROencGetOutputFormat(handle, &inUse);
    EXPECT_EQ(inUse.MP3PROMode, 2);
    EXPECT_EQ(inUse.BitRate, 128000u);
    EXPECT_EQ(inUse.ChannelMode, 3);
    Mp3ProConfiguration* configuration = api.mp3PROencGetConfiguration(handle);
    ASSERT_NE(configuration, nullptr);
    configuration->quality = 2;
    EXPECT_NE(api.mp3PROencSetConfiguration(handle, configuration), 0);

    const TMP3ProConfig anyMono{0, 1, 1, 0, 0};
    const Mp3ProFormatList* formats = api.mp3PROencGetOutputFormats(handle, anyMono, 1, 1);
    ASSERT_NE(formats, nullptr);
    ASSERT_GT(formats->count, 0u);
    for (std::uint32_t i = 0; i < formats->count; ++i) {
        EXPECT_EQ(formats->formats[i].ChannelMode, 1);
        EXPECT_EQ(formats->formats[i].MP3PROMode, 2);
    }

    // Three bytes are less than one stereo sample frame: taken and kept.
    const std::vector<std::int16_t> pcm = stereoTone(44100);
    std::vector<std::uint8_t> out(8192);
    std::uint32_t consumed = 0;
    EXPECT_EQ(api.mp3PROencEncodeFrame(handle, pcm.data(), 3, &consumed, out.data(), 8192, 0, 0),
              0);
    EXPECT_EQ(consumed, 3u);
    std::vector<std::uint8_t> stream;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(pcm.data()) + 3;
    std::uint32_t left = std::uint32_t(pcm.size() * 2 - 3);
    for (int calls = 0; left > 0 && calls < 1000; ++calls) {
        const std::int32_t produced =
            api.mp3PROencEncodeFrame(handle, reinterpret_cast<const std::int16_t*>(bytes), left,
                                     &consumed, out.data(), 8192, 0, 0);
        ASSERT_GE(produced, 0);
        ASSERT_GT(consumed, 0u);
        stream.insert(stream.end(), out.begin(), out.begin() + produced);
        bytes += consumed;
        left -= consumed;
    }
    EXPECT_EQ(left, 0u);
    EXPECT_TRUE(startsWithLayer3Sync(stream));
    api.mp3PROencClose(handle);
}

} // namespace
} // namespace kelvo
