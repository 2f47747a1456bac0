#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace kelvo {

// Interleaved little-endian PCM as the sound card records it.
struct CaptureFormat
{
    int sampleRate = 44100;
    int bitsPerSample = 16;
    int channels = 2;

    int frameBytes() const { return channels * (bitsPerSample / 8); }
    int bytesPerSecond() const { return sampleRate * frameBytes(); }
};

struct CaptureSettings
{
    CaptureFormat format;
    // Bytes of every delivered block: whole frames, at least one.
    int blockBytes = 0;
    // Blocks the device may hold before the reader falls behind.
    int bufferCount = 1;
};

// What delivers recorded blocks: the sound card or a stand-in. Callbacks
// run on the source's own thread (ManualSource: on the pushing thread).
class CaptureSource
{
public:
    struct Callbacks
    {
        std::function<void(QByteArray block)> block;
        // The device ran over and recording was resumed.
        std::function<void()> overrun;
        // Recording ended by itself; the text says why.
        std::function<void(const QString& reason)> failed;
    };

    virtual ~CaptureSource() = default;
    // Throws kelvo::Error when the device cannot be opened.
    virtual void start(const CaptureSettings& settings, Callbacks callbacks) = 0;
    // When it returns, no callback runs any more. A partly filled block is
    // dropped.
    virtual void stop() = 0;
};

} // namespace kelvo
