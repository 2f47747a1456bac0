/*
 * Wraps a TACMWaveIn that records at WaveFormat and forwards each block to OnData. Start and Stop
 * open and close the recorder and keep Active in step. Block size and device change only while
 * stopped, and Load stops and restarts an active capture around them.
 */
#include "broadcaster/engine/pcm/TfoSoundCapture.h"

#include "platform/core/Error.h"

namespace kelvo {

TfoSoundCapture::TfoSoundCapture(MainLoop& mainLoop, CaptureSourceMaker makeSource, CaptureLog log)
    : m_waveIn(mainLoop, std::move(makeSource), std::move(log))
{
    // The lambda reads OnData at each block, so the handler can be set after construction; while
    // it is unset, blocks are dropped.
    m_waveIn.OnData = [this](const std::uint8_t* data, std::int32_t size) {
        if (OnData)
            OnData(data, size);
    };
}

void TfoSoundCapture::Start()
{
    m_waveIn.Open({WaveFormat.SampleRate, WaveFormat.BitsPerSample, WaveFormat.Channels});
    m_active = true;
}

void TfoSoundCapture::Stop()
{
    m_active = false;
    m_waveIn.Close();
}

void TfoSoundCapture::SetActive(bool on)
{
    if (on == m_active)
        return;
    if (on)
        Start();
    else
        Stop();
}

void TfoSoundCapture::SetSampleSize(std::int32_t bytes)
{
    if (m_active)
        throw Error(QStringLiteral("Sound capture: Can not change sample size while active"));
    const std::int32_t frameBytes = WaveFormat.frameBytes();
    // Rounded down to whole frames, e.g. 1001 bytes with 4-byte frames becomes 1000; less than one
    // frame gives 0.
    m_waveIn.SampleSize = frameBytes * (bytes / frameBytes);
}

void TfoSoundCapture::SetDeviceID(std::int32_t device)
{
    if (m_active)
        throw Error(QStringLiteral("Sound capture: Can not change DeviceID while active"));
    m_waveIn.DeviceID = device;
}

void TfoSoundCapture::Load(IConfigDoc& section)
{
    // Stopping first lets the setters, which refuse changes while active, take the loaded values
    // before the restart.
    const bool wasActive = m_active;
    if (wasActive)
        Stop();
    SetSampleSize(m_kept.read(section, QStringLiteral("SampleSize"), GetSampleSize()));
    SetDeviceID(m_kept.read(section, QStringLiteral("DeviceID"), GetDeviceID()));
    if (wasActive)
        Start();
}

void TfoSoundCapture::Save(IConfigDoc& section)
{
    m_kept.write(section, QStringLiteral("SampleSize"), GetSampleSize());
    m_kept.write(section, QStringLiteral("DeviceID"), GetDeviceID());
}

} // namespace kelvo
