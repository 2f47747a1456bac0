#pragma once

// The entry-point tables of the two MP3 driver files the broadcaster loads
// at run time ("Mp3driver.drv" and "mp3prodriver.drv"). Both export
// "GetAPI", which returns the address of the driver's table; the program
// copies it. Handles are pointer-sized on this platform.

#include <cstdint>

extern "C" {

// Error codes of the plain driver.
enum : std::int32_t
{
    kMp3DrvNoError = 0,
    kMp3DrvMemoryError = 1,
    kMp3DrvWrongParameters = 2,
    kMp3DrvInitError = 3,
    kMp3DrvEncoderError = 4,
    kMp3DrvNoSurround = 5
};

// Fields 1 to 6 of the plain driver's info record; the program reads the
// sample rate in use, the channel count in use (low byte) and the largest
// output of one encode call.
struct Mp3DrvInfo
{
    std::int32_t version;
    std::int32_t sampleRate;
    std::int32_t bitRate;
    std::int32_t mpegVersion;
    std::int32_t channels;
    std::int32_t maxOutputBytes;
};

using Mp3DrvHandle = void*;

struct TMP3DriverAPI
{
    std::int32_t (*MP3DrvOpen)(Mp3DrvHandle* handle, std::int32_t sampleRate, std::int32_t bitRate,
                               std::int32_t channels, std::uint8_t quality);
    // samplesPerCall: 16-bit values of all channels together per encode call.
    std::int32_t (*MP3DrvInit)(Mp3DrvHandle handle, std::int32_t* samplesPerCall);
    void (*MP3DrvGetInfo)(Mp3DrvInfo* info, Mp3DrvHandle handle);
    std::int32_t (*MP3DrvClose)(Mp3DrvHandle handle);
    // count: in the values offered, out the values not consumed (0).
    std::int32_t (*MP3DrvEncode)(Mp3DrvHandle handle, const float* samples, std::int32_t* count,
                                 std::int32_t* samplesPerCall, std::int32_t capacity,
                                 std::uint8_t* output, std::int32_t* written);
    // At the end of a stream: the frames the encoder still holds, padded to
    // whole frames (at most 7200 bytes). The handle is then only closed. A
    // driver without it leaves the entry empty.
    std::int32_t (*MP3DrvFlush)(Mp3DrvHandle handle, std::int32_t capacity, std::uint8_t* output,
                                std::int32_t* written);
    // Entries 6 to 8 are copied by the program and never called.
    void* reserved[3];
};

// The output format of the mp3PRO driver, five 32-bit fields.
struct TMP3ProConfig
{
    std::uint32_t SampleRate;
    std::int32_t ChannelMode; // 1 mono, 2 stereo, 3 LC stereo, 4 dual mono
    std::int32_t MP3PROMode;  // 1 mp3PRO, 2 MP3
    std::uint32_t BitRate;
    std::uint32_t VBRMode;
};

// The count, then that many format records.
struct Mp3ProFormatList
{
    std::uint32_t count;
    TMP3ProConfig formats[1];
};

struct Mp3ProConfiguration
{
    std::int32_t quality;
    std::int32_t enabled; // the program always sets it to 1
};

// The program reserves this many bytes for the version record.
inline constexpr int kMp3ProVersionBytes = 84;

using Mp3ProHandle = void*;

struct TMP3ProDriverAPI
{
    Mp3ProHandle (*mp3PROencCreate)(std::uint32_t sampleRate, std::uint32_t channels,
                                    std::uint32_t reserved);
    void (*mp3PROencClose)(Mp3ProHandle handle);
    // Returns the bytes produced, negative on failure.
    std::int32_t (*mp3PROencEncodeFrame)(Mp3ProHandle handle, const std::int16_t* data,
                                         std::uint32_t size, std::uint32_t* consumed,
                                         std::uint8_t* output, std::uint32_t capacity,
                                         std::uint32_t reserved1, std::uint32_t reserved2);
    const Mp3ProFormatList* (*mp3PROencGetOutputFormats)(Mp3ProHandle handle, TMP3ProConfig templ,
                                                         std::int32_t a, std::int32_t b);
    std::int32_t (*mp3PROencSetOutputFormat)(Mp3ProHandle handle, const TMP3ProConfig* format);
    void (*mp3PROencGetOutputFormat)(Mp3ProHandle handle, TMP3ProConfig* format);
    Mp3ProConfiguration* (*mp3PROencGetConfiguration)(Mp3ProHandle handle);
    std::int32_t (*mp3PROencSetConfiguration)(Mp3ProHandle handle,
                                              const Mp3ProConfiguration* configuration);
    // At the end of a stream: what the encoder still holds as whole frames;
    // returns the bytes produced, negative on failure. The handle is then
    // only closed. A driver without it leaves the entry empty.
    std::int32_t (*mp3PROencFlush)(Mp3ProHandle handle, std::uint8_t* output,
                                   std::uint32_t capacity);
    std::int32_t (*mp3PROencGetVersion)(Mp3ProHandle handle, void* version);
    void* entry10;
};

using Mp3DriverGetAPI = const void* (*)();

} // extern "C"
