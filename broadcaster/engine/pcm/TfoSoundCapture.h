#pragma once

#include "broadcaster/model/IConfigDoc.h"
#include "broadcaster/model/KeptNumbers.h"
#include "broadcaster/model/TPCMFormat.h"
#include "platform/capture/ACMWaveIn.h"

#include <cstdint>
#include <functional>

namespace kelvo {

// One sound-card capture of the broadcaster (the main pipeline has one, the
// encoder list another): the recorder at the pipeline's format, switched on
// and off, with its block size and device kept in the settings.
class TfoSoundCapture
{
public:
    TfoSoundCapture(MainLoop& mainLoop, CaptureSourceMaker makeSource, CaptureLog log);

    // Throws kelvo::Error when the device cannot be opened; Active stays
    // False so a later start tries again.
    void Start();
    void Stop();
    bool GetActive() const { return m_active; }
    void SetActive(bool on);

    std::int32_t GetSampleSize() const { return m_waveIn.SampleSize; }
    // Kept to whole frames. Refused while active.
    void SetSampleSize(std::int32_t bytes);
    std::int32_t GetDeviceID() const { return m_waveIn.DeviceID; }
    // Refused while active.
    void SetDeviceID(std::int32_t device);

    // "SampleSize" and "DeviceID"; an active capture restarts around them.
    void Load(IConfigDoc& section);
    void Save(IConfigDoc& section);

    int overruns() const { return m_waveIn.overruns(); }

    TPCMFormat WaveFormat = DefaultPCMFormat;
    // Each recorded block, on the main thread.
    std::function<void(const std::uint8_t* data, std::int32_t size)> OnData;

private:
    TACMWaveIn m_waveIn;
    bool m_active = false;
    KeptNumbers m_kept;
};

} // namespace kelvo
