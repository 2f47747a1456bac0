#pragma once

#include "platform/capture/CaptureSource.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace kelvo {

class MainLoop;

using CaptureSourceMaker = std::function<std::unique_ptr<CaptureSource>(int deviceId)>;
using CaptureLog = std::function<void(const QString& text)>;

// The sound-card recorder: opens the device at the given format with
// SampleSize-byte blocks and hands each block to OnData on the main thread.
// Every opening is numbered; blocks still on their way from an earlier
// opening are dropped. Overruns are recovered, counted and logged.
class TACMWaveIn
{
public:
    TACMWaveIn(MainLoop& mainLoop, CaptureSourceMaker makeSource, CaptureLog log);
    ~TACMWaveIn();
    TACMWaveIn(const TACMWaveIn&) = delete;
    TACMWaveIn& operator=(const TACMWaveIn&) = delete;

    std::int32_t SampleSize = 32768;
    std::int32_t TotalBuffer = 176400;
    std::int32_t DeviceID = -1;
    std::function<void(const std::uint8_t* data, std::int32_t size)> OnData;

    // Nothing when already open. Throws kelvo::Error and stays closed when
    // SampleSize holds no whole frame or the device cannot be opened.
    void Open(const CaptureFormat& format);
    void Close();
    bool isOpen() const { return m_source != nullptr; }
    // Overruns of the current (or last) opening.
    int overruns() const { return m_overruns; }

    // Recording buffers for a total size; a remainder counts as one more.
    static int bufferCount(std::int32_t totalBuffer, std::int32_t sampleSize);

private:
    struct Delivery;
    void post(std::uint64_t opening, std::function<void(TACMWaveIn&)> work);

    MainLoop& m_mainLoop;
    CaptureSourceMaker m_makeSource;
    CaptureLog m_log;
    std::unique_ptr<CaptureSource> m_source;
    // Shared with work posted to the main thread, which finds it gone (or
    // at a later opening) and then drops the work.
    std::shared_ptr<Delivery> m_delivery;
    int m_overruns = 0;
};

} // namespace kelvo
