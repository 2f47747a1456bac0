#pragma once

#include "broadcaster/engine/pcm/TfoSoundCapture.h"
#include "broadcaster/shell/core/ICaptureSide.h"

namespace kelvo {

// The main pipeline's capture as the core sees it; its settings are the
// "SoundCapture" section's SampleSize and DeviceID.
class CaptureSide final : public ICaptureSide
{
public:
    CaptureSide(MainLoop& mainLoop, CaptureSourceMaker makeSource, CaptureLog log);
    void Load(IConfigDoc& section) override;
    void Save(IConfigDoc& section) override;
    void SetDataHandler(DataHandler handler) override { m_handler = std::move(handler); }
    void SetBlockSize(int bytes) override { m_capture.SetSampleSize(bytes); }
    void Start() override { m_capture.Start(); }
    void Stop() override { m_capture.Stop(); }

private:
    TfoSoundCapture m_capture;
    DataHandler m_handler;
};

} // namespace kelvo
