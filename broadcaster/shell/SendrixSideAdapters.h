#pragma once

#include "broadcaster/engine/TEncoders_wrapper.h"
#include "broadcaster/engine/unSoundCapture.h"
#include "broadcaster/shell/SendrixSides.h"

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

// The encoder plug-ins and the encoder list as the core sees them.
class EncoderSide final : public IEncoderSide
{
public:
    explicit EncoderSide(std::unique_ptr<TEncoders_wrapper> wrapper) : m_wrapper(std::move(wrapper))
    {
    }
    void Load(IConfigDoc& qorSection) override { m_wrapper->Load(qorSection); }
    void Save(IConfigDoc& qorSection) override { m_wrapper->Save(qorSection); }
    void Startup() override { m_wrapper->Startup(); }
    void PipelineData(const char* data, int bytes) override;
    void SongChange(ISongInfo& song) override { m_wrapper->Encoders().SongChange(song); }
    void GetLevels(double& left, double& right) override;

    TEncoders_wrapper& wrapper() { return *m_wrapper; }

private:
    std::unique_ptr<TEncoders_wrapper> m_wrapper;
};

} // namespace kelvo
